// The browser build's span kernels, in wasm SIMD: eight pixels in the 16-bit
// lanes of a v128, pixel by pixel what the rasterizer's scalar loop gives.
// They stand at the SSE2 level there. The blended run, unlike the SSE2 file's,
// avoids what wasm has no single instruction for (the high half of
// a 16-bit product is three) and takes a texel's channels apart with two
// shuffles. Copying runs of single rows stay with the scalar loop, as at the
// SSE2 level: eight lanes of them, the narrowed texels read lane by lane or
// narrowed from the texels, were measured slower than the loop.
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

}  // namespace
#endif

const Kernels* wasm_kernels() {
#if defined(__wasm_simd128__)
    // The SSE2 level's whole-rectangle kernels, compiled through Emscripten's
    // SSE2 header, were measured slower in the browser than the scalar loop
    // (1472 against 1272 us a heaviest frame): rectangles go row by row here.
    static constexpr Kernels set = {
        {{nullptr, nullptr, blend_row_x8<false>}, {nullptr, nullptr, blend_row_x8<true>}},
        {0, 0, 1},
        {}};
    return &set;
#else
    return nullptr;
#endif
}

}  // namespace gfx::span
