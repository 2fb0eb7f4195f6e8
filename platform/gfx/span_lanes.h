// Pixels in the 16-bit lanes of a vector register (sixteen in AVX2's, eight
// in SSE2's): the narrowing, widening and blending of pixel.h, lane by lane
// the same results. Included only by the kernel files; everything here is
// file-local (static), so no file built for another processor can end up with
// another file's copy of this code.
#pragma once

#if defined(__AVX2__)
#include <immintrin.h>
#else
#include <emmintrin.h>
#endif

#include <cstdint>

namespace gfx::span::lanes {

#if defined(__AVX2__)

// Narrowing (c*n + 127) / 255 as ((c*n + 128) * 257) >> 16, exact for every
// 8-bit c.
static inline __m256i narrow(__m256i c, int n) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(c, _mm256_set1_epi16(int16_t(n))),
                                               _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

static inline __m256i pack565(__m256i r5, __m256i g6, __m256i b5) {
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r5, 11), _mm256_slli_epi16(g6, 5)),
                           b5);
}

// 8-bit channels over the destination pixels at a constant alpha: per
// channel x = s*a + d*(255-a) + 128 <= 65153 and round(x / 255) =
// (x + (x >> 8)) >> 8, which equals (x * 257) >> 16 for every x below 2^16;
// then narrowed. The destination's fields are widened by one multiplication
// each: r5 * 8 + r5 / 4 = (r5 << 11) * 264 >> 16, g6 * 4 + g6 / 16 =
// (g6 << 5) * 8320 >> 16, and blue alike once shifted to the top.
static inline __m256i blend(__m256i r, __m256i g, __m256i b, uint32_t alpha, __m256i dst) {
    const __m256i a = _mm256_set1_epi16(int16_t(alpha));
    const __m256i inv_a = _mm256_set1_epi16(int16_t(255 - alpha));
    const __m256i k128 = _mm256_set1_epi16(128), k257 = _mm256_set1_epi16(257);
    const __m256i k264 = _mm256_set1_epi16(264);
    auto mix = [&](__m256i sc, __m256i dc) {
        const __m256i x = _mm256_add_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(sc, a), _mm256_mullo_epi16(dc, inv_a)), k128);
        return _mm256_mulhi_epu16(x, k257);
    };
    const __m256i dr =
        _mm256_mulhi_epu16(_mm256_and_si256(dst, _mm256_set1_epi16(int16_t(0xF800))), k264);
    const __m256i dg = _mm256_mulhi_epu16(_mm256_and_si256(dst, _mm256_set1_epi16(0x07E0)),
                                          _mm256_set1_epi16(8320));
    const __m256i db = _mm256_mulhi_epu16(_mm256_slli_epi16(dst, 11), k264);
    return pack565(narrow(mix(r, dr), 31), narrow(mix(g, dg), 63), narrow(mix(b, db), 31));
}
#endif

#if defined(__SSE2__)
// blend() above for eight pixels, the same steps in SSE2: the 8-bit channels
// r, g, b, the constant alpha a and 255 - a in every lane.
static inline __m128i blend(__m128i r, __m128i g, __m128i b, __m128i a, __m128i inv_a,
                            __m128i dst) {
    const __m128i k128 = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
    const __m128i k264 = _mm_set1_epi16(264);
    auto mix = [&](__m128i sc, __m128i dc) {
        const __m128i x =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, a), _mm_mullo_epi16(dc, inv_a)), k128);
        return _mm_mulhi_epu16(x, k257);
    };
    auto narrow = [&](__m128i c, int n) {
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(int16_t(n))), k128),
                               k257);
    };
    const __m128i dr = _mm_mulhi_epu16(_mm_and_si128(dst, _mm_set1_epi16(int16_t(0xF800))), k264);
    const __m128i dg =
        _mm_mulhi_epu16(_mm_and_si128(dst, _mm_set1_epi16(0x07E0)), _mm_set1_epi16(8320));
    const __m128i db = _mm_mulhi_epu16(_mm_slli_epi16(dst, 11), k264);
    const __m128i nr = narrow(mix(r, dr), 31), ng = narrow(mix(g, dg), 63),
                  nb = narrow(mix(b, db), 31);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(nr, 11), _mm_slli_epi16(ng, 5)), nb);
}
#endif

}  // namespace gfx::span::lanes
