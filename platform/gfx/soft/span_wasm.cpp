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
#include "platform/gfx/soft/span.h"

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

}  // namespace

// The constants of blend8's steps. V8 builds each v128.const anew where it
// is used, inside a loop at every step. Read from memory that the compilers
// cannot take for constant (it has external linkage; nothing writes it),
// they are splatted once per run or rectangle and stay in registers or stack
// slots.
int16_t wasm_blend_steps[] = {128, 0xFF, 31, 63, 33, 65, 249, 1014, 253, 505, -0x0800, 0x07E0};

namespace {

// What blend8 works with, made once per run or rectangle: the alpha, and
// the constants of the steps below.
struct BlendLanes {
    v128_t a, inv_a, k128, low8, k31, k63, k33, k65, k249, k1014, k253, k505, red, green;
    explicit BlendLanes(uint32_t alpha)
        : a(wasm_i16x8_splat(int16_t(alpha))), inv_a(wasm_i16x8_splat(int16_t(255 - alpha))) {
        const int16_t* const v = wasm_blend_steps;
        v128_t* const steps[] = {&k128, &low8,  &k31,  &k63,  &k33, &k65,
                                 &k249, &k1014, &k253, &k505, &red, &green};
        for (int i = 0; i < 12; ++i) *steps[i] = wasm_v128_load16_splat(v + i);
    }
};

// pixel::blend for eight pixels: texel channels (8 bits in 16-bit lanes) over
// the destination pixels at a constant alpha. Every step is a 16-bit
// multiply, add, shift or mask (wasm has no high half of a product):
// - the destination's fields widen as r5 * 8 + r5 / 4 = (r5 * 33) >> 2 and
//   g6 * 4 + g6 / 16 = (g6 * 65) >> 4;
// - x = s*a + d*(255-a) + 128 <= 65153 is rounded to 8 bits by div255;
// - the 8-bit c narrows as (c*31 + 127) / 255 = (c*249 + 1014) >> 11 and
//   (c*63 + 127) / 255 = (c*253 + 505) >> 10, equal for every c in 0..255,
//   the shifts folded into the packing where they can be.
inline v128_t blend8(v128_t r, v128_t g, v128_t b, const BlendLanes& k, v128_t dst) {
    const v128_t dr = wasm_u16x8_shr(wasm_i16x8_mul(wasm_u16x8_shr(dst, 11), k.k33), 2);
    const v128_t dg =
        wasm_u16x8_shr(wasm_i16x8_mul(wasm_v128_and(wasm_u16x8_shr(dst, 5), k.k63), k.k65), 4);
    const v128_t db = wasm_u16x8_shr(wasm_i16x8_mul(wasm_v128_and(dst, k.k31), k.k33), 2);
    // c*m + n for the narrowing of the mixed channel.
    auto mix = [&](v128_t sc, v128_t dc, v128_t m, v128_t n) {
        const v128_t c = div255(wasm_i16x8_add(
            wasm_i16x8_add(wasm_i16x8_mul(sc, k.a), wasm_i16x8_mul(dc, k.inv_a)), k.k128));
        return wasm_i16x8_add(wasm_i16x8_mul(c, m), n);
    };
    const v128_t r5 = wasm_v128_and(mix(r, dr, k.k249, k.k1014), k.red);
    const v128_t g6 = wasm_v128_and(wasm_u16x8_shr(mix(g, dg, k.k253, k.k505), 5), k.green);
    const v128_t b5 = wasm_u16x8_shr(mix(b, db, k.k249, k.k1014), 11);
    return wasm_v128_or(wasm_v128_or(r5, g6), b5);
}

// blend8 of eight texels, 0xGGBB of each in gb's lanes and 0xAARR in ar's.
inline v128_t blend8(v128_t ar, v128_t gb, const BlendLanes& k, v128_t dst) {
    return blend8(wasm_v128_and(ar, k.low8), wasm_u16x8_shr(gb, 8), wasm_v128_and(gb, k.low8), k,
                  dst);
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
    const BlendLanes k(r.alpha);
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
        const v128_t out = blend8(ar, gb, k, dst);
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
    // Copies only: all eight lanes read from window[0] (the step is below
    // one texel or so), with the picks of half 0.
    bool one;
    v128_t on;  // the lanes that draw: a lane whose pixel an earlier group drew is off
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
    int64_t tex[8];
    for (int j = 0; j < 8; ++j) {
        const int pixel = first + j < b.count ? first + j : b.count - 1;
        tex[j] = (b.tu + b.dtu * pixel) >> kFrac;
    }
    // A window starts at its lanes' lowest texel, or 8 texels before the
    // row's end (every texel lies in the row and the row has 8 or more).
    auto start_of = [&b](int64_t t0, int64_t t1) {
        const int64_t low = t0 < t1 ? t0 : t1;
        return int(low < int64_t(b.tex_w) - 8 ? low : int64_t(b.tex_w) - 8);
    };
    const int64_t spread = tex[7] > tex[0] ? tex[7] - tex[0] : tex[0] - tex[7];
    g.one = kOp != kMix && spread < 8;
    alignas(16) uint8_t pick[2][2][16];
    alignas(16) uint8_t narrowed[2][16];
    for (int h = 0; h < 2; ++h) {
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 16; ++k) pick[h][r][k] = kZeroByte;
        for (int k = 0; k < 16; ++k) narrowed[h][k] = kZeroByte;
    }
    g.window[0] = g.one ? start_of(tex[0], tex[7]) : start_of(tex[0], tex[3]);
    g.window[1] = g.one ? g.window[0] : start_of(tex[4], tex[7]);
    for (int lane = 0; lane < 8; ++lane) {
        const int h = g.one ? 0 : lane / 4, j = lane % 4;
        const int k = int(tex[lane] - g.window[h]);  // 0..7
        narrowed[h][2 * lane] = uint8_t(2 * k);
        narrowed[h][2 * lane + 1] = uint8_t(2 * k + 1);
        uint8_t* const in = pick[h][k / 4];
        if (kOp == kMix)
            for (int byte = 0; byte < 4; ++byte) in[4 * j + byte] = uint8_t(4 * (k % 4) + byte);
        else
            in[2 * lane] = uint8_t(4 * (k % 4) + 3);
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
                                              uint16_t* depth, v128_t dvec, const BlendLanes& k) {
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
    auto narrowed = [&](int h) {
        return wasm_i8x16_swizzle(wasm_v128_load(rgb565 + g.window[h]), g.narrowed[h]);
    };
    const v128_t dst = wasm_v128_load(color + g.first);
    v128_t write = pass;
    v128_t value;
    if (kOp == kMix) {
        const v128_t t0 = wasm_v128_or(picked(0, 0), picked(0, 1));
        const v128_t t1 = wasm_v128_or(picked(1, 0), picked(1, 1));
        const v128_t ar = wasm_i16x8_shuffle(t0, t1, 1, 3, 5, 7, 9, 11, 13, 15);
        const v128_t gb = wasm_i16x8_shuffle(t0, t1, 0, 2, 4, 6, 8, 10, 12, 14);
        // Texels with any alpha are opaque (colour-keyed images).
        write = wasm_v128_andnot(pass, wasm_i16x8_eq(wasm_u16x8_shr(ar, 8), zero));
        value = blend8(ar, gb, k, dst);
    } else if (g.one) {
        if (kOp == kKeyed)
            write = wasm_v128_andnot(pass,
                                     wasm_i16x8_eq(wasm_v128_or(picked(0, 0), picked(0, 1)), zero));
        // Copies take the narrowed texels as they are.
        value = narrowed(0);
    } else {
        if (kOp == kKeyed) {
            const v128_t a = wasm_v128_or(wasm_v128_or(picked(0, 0), picked(0, 1)),
                                          wasm_v128_or(picked(1, 0), picked(1, 1)));
            write = wasm_v128_andnot(pass, wasm_i16x8_eq(a, zero));
        }
        value = wasm_v128_or(narrowed(0), narrowed(1));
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
    const BlendLanes lanes(b.alpha);
    // The block's fields in locals: the compiler cannot tell that the stores
    // into the buffers leave them alone.
    const uint32_t* const argb = b.argb;
    const uint16_t* const rgb565 = b.rgb565;
    const size_t tex_w = b.tex_w, color_pitch = b.color_pitch, depth_pitch = b.depth_pitch;
    const int rows = b.rows;
    const int64_t dtv = b.dtv;
    uint16_t* color = b.color;
    uint16_t* depth = b.depth;
    int64_t tv = b.tv;
    for (int row = 0; row < rows; ++row) {
        const size_t start = size_t(tv >> kFrac) * tex_w;
        for (int k = 0; k < groups; ++k)
            draw_group<kDepth, kOp>(g[k], argb + start, rgb565 + start, color, depth, dvec, lanes);
        color += color_pitch;
        depth += depth_pitch;
        tv += dtv;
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
