// The browser build's span kernels, in wasm SIMD: eight pixels in the 16-bit
// lanes of a v128, pixel by pixel what the rasterizer's scalar loop gives.
// They stand at the SSE2 level there. The blended run, unlike the SSE2 file's,
// avoids what wasm has no single instruction for (the high half of
// a 16-bit product is three) and takes a texel's channels apart with two
// shuffles. Whole sprite rectangles go through block8, which fetches texels
// by byte swizzles of windows of the texture row. Copying runs of single
// rows stay with the scalar loop, as at the SSE2 level: eight lanes of them,
// the narrowed texels read lane by lane or narrowed from the texels, were
// measured slower than the loop.
#include "platform/gfx/span.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace gfx::span {

#if defined(__wasm_simd128__)
namespace {

// Lanes past the run read the first texel instead of one outside; kMinMasked
// to seven pixels are drawn through a lane mask when the row has room for
// eight there (the lanes past the run write back what they read).
constexpr int kMinMasked = 5;

// The texel indices of eight pixels from tu on.
struct Texels {
    uint32_t at[8];
    Texels(int64_t& tu, int64_t dtu, int left) {
        int64_t t = tu;
        for (int k = 0; k < 8; ++k, t += dtu) at[k] = uint32_t(t >> kFrac);
        tu = t;
        for (int k = left; k < 8; ++k) at[k] = at[0];
    }
};

// Eight texels: 0xGGBB of each in the lanes answered, 0xAARR in *hi16.
inline v128_t load8_argb(const uint32_t* argb, const Texels& tx, v128_t* hi16) {
    const v128_t t0 = wasm_i32x4_make(int32_t(argb[tx.at[0]]), int32_t(argb[tx.at[1]]),
                                      int32_t(argb[tx.at[2]]), int32_t(argb[tx.at[3]]));
    const v128_t t1 = wasm_i32x4_make(int32_t(argb[tx.at[4]]), int32_t(argb[tx.at[5]]),
                                      int32_t(argb[tx.at[6]]), int32_t(argb[tx.at[7]]));
    *hi16 = wasm_i16x8_shuffle(t0, t1, 1, 3, 5, 7, 9, 11, 13, 15);
    return wasm_i16x8_shuffle(t0, t1, 0, 2, 4, 6, 8, 10, 12, 14);
}

// (x + (x >> 8)) >> 8 for x < 2^16: round(x / 255) after adding 128, and
// equal to (x * 257) >> 16.
inline v128_t div255(v128_t x) {
    return wasm_u16x8_shr(wasm_i16x8_add(x, wasm_u16x8_shr(x, 8)), 8);
}

// pixel::blend for eight pixels: texel channels (8 bits in 16-bit lanes) over
// the destination pixels at a constant alpha.
inline v128_t blend8(v128_t r, v128_t g, v128_t b, uint32_t alpha, v128_t dst) {
    const v128_t a = wasm_i16x8_splat(int16_t(alpha));
    const v128_t inv_a = wasm_i16x8_splat(int16_t(255 - alpha));
    const v128_t k128 = wasm_i16x8_splat(128);
    const v128_t r5 = wasm_u16x8_shr(dst, 11);
    const v128_t g6 = wasm_v128_and(wasm_u16x8_shr(dst, 5), wasm_i16x8_splat(63));
    const v128_t b5 = wasm_v128_and(dst, wasm_i16x8_splat(31));
    const v128_t dr = wasm_v128_or(wasm_i16x8_shl(r5, 3), wasm_u16x8_shr(r5, 2));
    const v128_t dg = wasm_v128_or(wasm_i16x8_shl(g6, 2), wasm_u16x8_shr(g6, 4));
    const v128_t db = wasm_v128_or(wasm_i16x8_shl(b5, 3), wasm_u16x8_shr(b5, 2));
    // x = s*a + d*(255-a) + 128 <= 65153, rounded to 8 bits, then narrowed
    // as (c*n + 127) / 255 = div255(c*n + 128).
    auto mix = [&](v128_t sc, v128_t dc, int n) {
        const v128_t c = div255(
            wasm_i16x8_add(wasm_i16x8_add(wasm_i16x8_mul(sc, a), wasm_i16x8_mul(dc, inv_a)), k128));
        return div255(wasm_i16x8_add(wasm_i16x8_mul(c, wasm_i16x8_splat(int16_t(n))), k128));
    };
    return wasm_v128_or(
        wasm_v128_or(wasm_i16x8_shl(mix(r, dr, 31), 11), wasm_i16x8_shl(mix(g, dg, 63), 5)),
        mix(b, db, 31));
}

// Eight pixels of a blended run at a time.
template <bool kDepth>
int blend_row_x8(const Row& r) {
    const uint32_t* const argb = r.argb;
    uint16_t* const color = r.color;
    uint16_t* const depth = r.depth;
    const int count = r.count;
    int64_t tu = r.tu;
    const v128_t zero = wasm_i16x8_splat(0);
    const v128_t dvec = wasm_i16x8_splat(int16_t(r.z));
    const v128_t lane = wasm_i16x8_make(0, 1, 2, 3, 4, 5, 6, 7);
    const v128_t low8 = wasm_i16x8_splat(0xFF);
    int i = 0;
    for (; i < count && i + 8 <= r.room; i += 8) {
        const int left = count - i;
        if (left < kMinMasked) break;  // a few pixels: cheaper one by one
        const Texels tx(tu, r.dtu, left);
        v128_t pass = wasm_i16x8_lt(lane, wasm_i16x8_splat(int16_t(left < 8 ? left : 8)));
        v128_t dst_depth = zero;
        if (kDepth) {
            dst_depth = wasm_v128_load(depth + i);
            pass = wasm_v128_and(pass, wasm_u16x8_le(dvec, dst_depth));
            if (!wasm_v128_any_true(pass)) continue;
        }
        const v128_t dst = wasm_v128_load(color + i);
        v128_t ar;
        const v128_t gb = load8_argb(argb, tx, &ar);
        // Texels with any alpha are opaque (colour-keyed images).
        const v128_t write = wasm_v128_andnot(pass, wasm_i16x8_eq(wasm_u16x8_shr(ar, 8), zero));
        const v128_t out = blend8(wasm_v128_and(ar, low8), wasm_u16x8_shr(gb, 8),
                                  wasm_v128_and(gb, low8), r.alpha, dst);
        wasm_v128_store(color + i, wasm_v128_bitselect(out, dst, write));
        if (kDepth) wasm_v128_store(depth + i, wasm_v128_bitselect(dvec, dst_depth, pass));
    }
    return i < count ? i : count;
}

// Whole rectangles in one call. Which texels each lane reads is the same in
// every row, so it is worked out once per rectangle, and so are the byte
// swizzles that fetch them: four neighbouring pixels at a step below two
// texels read at most 8 neighbouring texels, so each half of a group loads
// the 8 texels of its window (two v128 of argb words, one of narrowed texels)
// and picks its four lanes with swizzles, instead of eight lane-by-lane reads
// (which is what the SSE2 level's rectangle kernel becomes in wasm).
constexpr int64_t kMaxBlockStep = int64_t(2) << kFrac;
// Rectangles up to this many groups of eight (256 pixels) wide.
constexpr int kMaxGroups = 32;
// A swizzle index that gives a zero byte.
constexpr uint8_t kZeroByte = 0x80;

struct Group {
    int first;      // the pixel of lane 0
    int window[2];  // where the texels of lanes 0-3 and 4-7 start in the texture row
    v128_t on;      // the lanes that draw: a lane whose pixel an earlier group drew is off
    // [half][register of the half's argb window]: for blending, the half's
    // four texels as argb words; for keyed copies, their alpha bytes in the
    // half's 16-bit lanes.
    v128_t pick[2][2];
    v128_t narrowed[2];  // [half]: the half's narrowed texels into its 16-bit lanes
};

// The group whose lane 0 is pixel first, where the pixels before done are
// drawn already. Lanes past the row's last pixel are off and read its texel.
template <Op kOp>
void make_group(Group& g, const Block& b, int first, int done) {
    g.first = first;
    alignas(16) uint8_t pick[2][2][16];
    alignas(16) uint8_t narrowed[2][16];
    for (int h = 0; h < 2; ++h) {
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 16; ++k) pick[h][r][k] = kZeroByte;
        for (int k = 0; k < 16; ++k) narrowed[h][k] = kZeroByte;
        int64_t tex[4];
        for (int j = 0; j < 4; ++j) {
            const int pixel = first + 4 * h + j < b.count ? first + 4 * h + j : b.count - 1;
            tex[j] = (b.tu + b.dtu * pixel) >> kFrac;
        }
        // The window starts at the half's lowest texel, or 8 texels before the
        // row's end (every texel lies in the row and the row has 8 or more).
        const int64_t low = tex[0] < tex[3] ? tex[0] : tex[3];
        const int64_t start = low < int64_t(b.tex_w) - 8 ? low : int64_t(b.tex_w) - 8;
        g.window[h] = int(start);
        for (int j = 0; j < 4; ++j) {
            const int k = int(tex[j] - start);  // 0..7
            const int lane = 4 * h + j;
            narrowed[h][2 * lane] = uint8_t(2 * k);
            narrowed[h][2 * lane + 1] = uint8_t(2 * k + 1);
            uint8_t* const in = pick[h][k / 4];
            if (kOp == kMix)
                for (int byte = 0; byte < 4; ++byte) in[4 * j + byte] = uint8_t(4 * (k % 4) + byte);
            else
                in[2 * lane] = uint8_t(4 * (k % 4) + 3);
        }
    }
    for (int h = 0; h < 2; ++h) {
        g.narrowed[h] = wasm_v128_load(narrowed[h]);
        for (int r = 0; r < 2; ++r) g.pick[h][r] = wasm_v128_load(pick[h][r]);
    }
    alignas(16) int16_t on[8];
    for (int j = 0; j < 8; ++j) on[j] = int16_t(first + j >= done && first + j < b.count ? -1 : 0);
    g.on = wasm_v128_load(on);
}

// The group's pixels of one row, from the texture row argb / rgb565.
template <bool kDepth, Op kOp>
[[gnu::always_inline]] inline void draw_group(const Group& g, const uint32_t* argb,
                                              const uint16_t* rgb565, uint16_t* color,
                                              uint16_t* depth, v128_t dvec, uint32_t alpha) {
    v128_t pass = g.on;
    v128_t dst_depth = pass;
    if (kDepth) {
        dst_depth = wasm_v128_load(depth + g.first);
        pass = wasm_v128_and(pass, wasm_u16x8_le(dvec, dst_depth));
        if (!wasm_v128_any_true(pass)) return;
    }
    const v128_t zero = wasm_i16x8_splat(0);
    // Half h's argb window, register r.
    auto window = [&](int h, int r) { return wasm_v128_load(argb + g.window[h] + 4 * r); };
    auto picked = [&](int h, int r) { return wasm_i8x16_swizzle(window(h, r), g.pick[h][r]); };
    const v128_t dst = wasm_v128_load(color + g.first);
    v128_t write = pass;
    v128_t value;
    if (kOp == kMix) {
        const v128_t t0 = wasm_v128_or(picked(0, 0), picked(0, 1));
        const v128_t t1 = wasm_v128_or(picked(1, 0), picked(1, 1));
        const v128_t ar = wasm_i16x8_shuffle(t0, t1, 1, 3, 5, 7, 9, 11, 13, 15);
        const v128_t gb = wasm_i16x8_shuffle(t0, t1, 0, 2, 4, 6, 8, 10, 12, 14);
        const v128_t low8 = wasm_i16x8_splat(0xFF);
        // Texels with any alpha are opaque (colour-keyed images).
        write = wasm_v128_andnot(pass, wasm_i16x8_eq(wasm_u16x8_shr(ar, 8), zero));
        value = blend8(wasm_v128_and(ar, low8), wasm_u16x8_shr(gb, 8), wasm_v128_and(gb, low8),
                       alpha, dst);
    } else {
        if (kOp == kKeyed) {
            const v128_t a = wasm_v128_or(wasm_v128_or(picked(0, 0), picked(0, 1)),
                                          wasm_v128_or(picked(1, 0), picked(1, 1)));
            write = wasm_v128_andnot(pass, wasm_i16x8_eq(a, zero));
        }
        // Copies take the narrowed texels as they are.
        value =
            wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(rgb565 + g.window[0]), g.narrowed[0]),
                         wasm_i8x16_swizzle(wasm_v128_load(rgb565 + g.window[1]), g.narrowed[1]));
    }
    wasm_v128_store(color + g.first, wasm_v128_bitselect(value, dst, write));
    if (kDepth) wasm_v128_store(depth + g.first, wasm_v128_bitselect(dvec, dst_depth, pass));
}

template <bool kDepth, Op kOp>
bool block8(const Block& b) {
    if (b.dtu >= kMaxBlockStep || b.dtu <= -kMaxBlockStep || b.tex_w < 8 || b.count < 8 ||
        b.count > 8 * kMaxGroups)
        return false;
    Group g[kMaxGroups];
    int groups = 0;
    for (int first = 0; first + 8 <= b.count; first += 8) make_group<kOp>(g[groups++], b, first, 0);
    // The last pixels: from done on where the rows have room for the whole
    // group (its lanes past the row write back what they read); otherwise a
    // group ending at the row's last pixel, drawn after the others, with the
    // lanes they drew off.
    const int done = b.count / 8 * 8;
    if (done < b.count)
        make_group<kOp>(g[groups++], b, b.room >= done + 8 ? done : b.count - 8, done);
    const v128_t dvec = wasm_i16x8_splat(int16_t(b.z));
    uint16_t* color = b.color;
    uint16_t* depth = b.depth;
    int64_t tv = b.tv;
    for (int row = 0; row < b.rows; ++row) {
        const size_t start = size_t(tv >> kFrac) * b.tex_w;
        for (int k = 0; k < groups; ++k)
            draw_group<kDepth, kOp>(g[k], b.argb + start, b.rgb565 + start, color, depth, dvec,
                                    b.alpha);
        color += b.color_pitch;
        depth += b.depth_pitch;
        tv += b.dtv;
    }
    return true;
}

}  // namespace
#endif

const Kernels* wasm_kernels() {
#if defined(__wasm_simd128__)
    static constexpr Kernels set = {
        {{nullptr, nullptr, blend_row_x8<false>}, {nullptr, nullptr, blend_row_x8<true>}},
        {0, 0, 1},
        {{block8<false, kOpaque>, block8<false, kKeyed>, block8<false, kMix>},
         {block8<true, kOpaque>, block8<true, kKeyed>, block8<true, kMix>}}};
    return &set;
#else
    return nullptr;
#endif
}

}  // namespace gfx::span
