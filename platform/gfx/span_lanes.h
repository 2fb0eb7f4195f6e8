// Sixteen pixels in the 16-bit lanes of an AVX2 register: the narrowing,
// widening and blending of pixel.h, lane by lane the same results. Included
// only by the kernel files built with AVX2 enabled; everything here is
// file-local (static), so no other file can end up with this code.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace gfx::span::lanes {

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

}  // namespace gfx::span::lanes
