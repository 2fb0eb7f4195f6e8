// Pixels in the 16-bit lanes of a vector register: the narrowing, widening
// and blending of pixel.h, lane by lane the same results. Eight pixels in an
// SSE2 or a NEON register, sixteen in an AVX2 register; the AVX-512 file also
// uses 32 in one register. Included only by the kernel files; everything here is
// file-local (an unnamed namespace), so no file built for another processor
// can end up with another file's copy of this code: an AVX-512 build of
// Ops256 must never stand in for the AVX2 file's own.
#pragma once

#if defined(__AVX2__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include <cstdint>

namespace gfx::span::lanes {
namespace {

// The lane operations of one register width.
#if defined(__SSE2__)
struct Ops128 {
    using V = __m128i;
    static V set1(int v) { return _mm_set1_epi16(int16_t(v)); }
    static V add(V a, V b) { return _mm_add_epi16(a, b); }
    static V mullo(V a, V b) { return _mm_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm_mulhi_epu16(a, b); }
    static V and_(V a, V b) { return _mm_and_si128(a, b); }
    static V or_(V a, V b) { return _mm_or_si128(a, b); }
    template <int kBits>
    static V shl(V a) {
        return _mm_slli_epi16(a, kBits);
    }
};
#endif

#if defined(__AVX2__)
struct Ops256 {
    using V = __m256i;
    static V set1(int v) { return _mm256_set1_epi16(int16_t(v)); }
    static V add(V a, V b) { return _mm256_add_epi16(a, b); }
    static V mullo(V a, V b) { return _mm256_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm256_mulhi_epu16(a, b); }
    static V and_(V a, V b) { return _mm256_and_si256(a, b); }
    static V or_(V a, V b) { return _mm256_or_si256(a, b); }
    template <int kBits>
    static V shl(V a) {
        return _mm256_slli_epi16(a, kBits);
    }
};

#endif

#if defined(__AVX512BW__)
struct Ops512 {
    using V = __m512i;
    static V set1(int v) { return _mm512_set1_epi16(int16_t(v)); }
    static V add(V a, V b) { return _mm512_add_epi16(a, b); }
    static V mullo(V a, V b) { return _mm512_mullo_epi16(a, b); }
    static V mulhi(V a, V b) { return _mm512_mulhi_epu16(a, b); }
    static V and_(V a, V b) { return _mm512_and_si512(a, b); }
    static V or_(V a, V b) { return _mm512_or_si512(a, b); }
    template <int kBits>
    static V shl(V a) {
        return _mm512_slli_epi16(a, kBits);
    }
};
#endif

// Narrowing (c*n + 127) / 255 as ((c*n + 128) * 257) >> 16, exact for every
// 8-bit c.
template <class O, class V = typename O::V>
static inline V narrow(V c, int n) {
    return O::mulhi(O::add(O::mullo(c, O::set1(n)), O::set1(128)), O::set1(257));
}

template <class O, class V = typename O::V>
static inline V pack565(V r5, V g6, V b5) {
    return O::or_(O::or_(O::template shl<11>(r5), O::template shl<5>(g6)), b5);
}

// 8-bit channels over the destination pixels at a constant alpha: per
// channel x = s*a + d*(255-a) + 128 <= 65153 and round(x / 255) =
// (x + (x >> 8)) >> 8, which equals (x * 257) >> 16 for every x below 2^16;
// then narrowed. The destination's fields are widened by one multiplication
// each: r5 * 8 + r5 / 4 = (r5 << 11) * 264 >> 16, g6 * 4 + g6 / 16 =
// (g6 << 5) * 8320 >> 16, and blue alike once shifted to the top.
// a and inv_a: the alpha and 255 less it in every lane.
template <class O, class V = typename O::V>
static inline V blend_lanes(V r, V g, V b, V a, V inv_a, V dst) {
    const V k128 = O::set1(128), k257 = O::set1(257);
    const V k264 = O::set1(264);
    auto mix = [&](V sc, V dc) {
        const V x = O::add(O::add(O::mullo(sc, a), O::mullo(dc, inv_a)), k128);
        return O::mulhi(x, k257);
    };
    const V dr = O::mulhi(O::and_(dst, O::set1(0xF800)), k264);
    const V dg = O::mulhi(O::and_(dst, O::set1(0x07E0)), O::set1(8320));
    const V db = O::mulhi(O::template shl<11>(dst), k264);
    return pack565<O>(narrow<O>(mix(r, dr), 31), narrow<O>(mix(g, dg), 63),
                      narrow<O>(mix(b, db), 31));
}

template <class O, class V = typename O::V>
static inline V blend_lanes(V r, V g, V b, uint32_t alpha, V dst) {
    return blend_lanes<O>(r, g, b, O::set1(int(alpha)), O::set1(int(255 - alpha)), dst);
}

#if defined(__SSE2__)
static inline __m128i blend(__m128i r, __m128i g, __m128i b, __m128i a, __m128i inv_a,
                            __m128i dst) {
    return blend_lanes<Ops128>(r, g, b, a, inv_a, dst);
}
#endif
#if defined(__ARM_NEON)
// The same blend in NEON's own operations, lane for lane the results of
// blend_lanes. With y = x + 128, (y * 257) >> 16 equals (y + (y >> 8)) >> 8
// for every y below 2^16 - 256, and y >> 8 is x shifted right by 8 rounding;
// so both steps are rounding shifts of x, the first accumulated onto x (at
// most 65025 + 254 in the mix, 16065 + 63 in the narrowing: no overflow).
// The destination's fields are widened by repeating their top bits: each
// field shifted down to bits 7.., its top bits inserted below it.
static inline uint16x8_t blend(uint16x8_t r, uint16x8_t g, uint16x8_t b, uint16x8_t a,
                               uint16x8_t inv_a, uint16x8_t dst) {
    auto div255 = [](uint16x8_t x) { return vrshrq_n_u16(vrsraq_n_u16(x, x, 8), 8); };
    auto mix = [&](uint16x8_t sc, uint16x8_t dc) {
        return div255(vmlaq_u16(vmulq_u16(sc, a), dc, inv_a));
    };
    auto narrow = [&](uint16x8_t c, uint16_t n) { return div255(vmulq_n_u16(c, n)); };
    const uint16x8_t dr = vsriq_n_u16(vshrq_n_u16(dst, 8), dst, 13);
    const uint16x8_t green_top = vshlq_n_u16(dst, 5), blue_top = vshlq_n_u16(dst, 11);
    const uint16x8_t dg = vsriq_n_u16(vshrq_n_u16(green_top, 8), green_top, 14);
    const uint16x8_t db = vsriq_n_u16(vshrq_n_u16(blue_top, 8), blue_top, 13);
    const uint16x8_t r5 = narrow(mix(r, dr), 31), g6 = narrow(mix(g, dg), 63);
    const uint16x8_t b5 = narrow(mix(b, db), 31);
    return vsliq_n_u16(vsliq_n_u16(b5, g6, 5), r5, 11);
}
#endif
#if defined(__AVX2__)
static inline __m256i blend(__m256i r, __m256i g, __m256i b, uint32_t alpha, __m256i dst) {
    return blend_lanes<Ops256>(r, g, b, alpha, dst);
}
#endif
#if defined(__AVX512BW__)
static inline __m512i blend(__m512i r, __m512i g, __m512i b, uint32_t alpha, __m512i dst) {
    return blend_lanes<Ops512>(r, g, b, alpha, dst);
}
#endif

}  // namespace
}  // namespace gfx::span::lanes
