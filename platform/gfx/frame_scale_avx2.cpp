// The scaler's AVX2 loops: the smooth filter as the SSE2 loops compute it on
// twice the lanes, two picture columns across or eight pixels down at a time,
// and the plain fit's column pick. This file
// alone is built with AVX2 enabled, so it includes nothing with inline
// functions of the rest of the program.
#include "platform/gfx/frame_scale_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace gfx::scale::lanes {

#if defined(__AVX2__)
namespace {

// Picture columns x and x + 1 across, one per half of the register, rounded to
// 1/256ths less 32768. kPairs as in the SSE2 loops.
template <uint32_t kPairs>
inline __m256i across_two(const int16_t* from_a, const int16_t* from_b, const int16_t* weights,
                          uint32_t pairs) {
    const uint32_t n = kPairs != 0 ? kPairs : pairs;
    __m256i sum = _mm256_setzero_si256();
    for (uint32_t k = 0; k < n; ++k) {
        const __m256i two = _mm256_inserti128_si256(
            _mm256_castsi128_si256(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(from_a + 8 * k))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(from_b + 8 * k)), 1);
        const __m256i mixed = _mm256_unpacklo_epi16(two, _mm256_srli_si256(two, 8));
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 16 * k));
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(mixed, w));
    }
    return _mm256_srai_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(8 - 32768 * 16)), 4);
}

template <uint32_t kPairs>
uint32_t across_columns(const int16_t* channels, const uint32_t* first, const int16_t* weights,
                        uint32_t pairs, uint32_t width, int16_t* out) {
    uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const int16_t* w = weights + size_t(x / 2) * pairs * 16;
        const __m256i a = across_two<kPairs>(channels + size_t(first[x]) * 4,
                                             channels + size_t(first[x + 1]) * 4, w, pairs);
        const __m256i b =
            across_two<kPairs>(channels + size_t(first[x + 2]) * 4,
                               channels + size_t(first[x + 3]) * 4, w + size_t(pairs) * 16, pairs);
        // The packing works within each half: columns x, x + 2 | x + 1, x + 3.
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, b), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), packed);
    }
    return x;
}

// Eight pixels of one picture row at a time.
template <uint32_t kPairs>
uint32_t down_columns(const int16_t* const* rows, const int16_t* weights, uint32_t pairs,
                      int32_t add, uint32_t width, uint32_t* out) {
    const uint32_t n = kPairs != 0 ? kPairs : pairs;
    const __m256i offset = _mm256_set1_epi32(add);
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        // Per half of the register: s0 pixels 0 | 2, s1 1 | 3, s2 4 | 6, s3 5 | 7.
        __m256i s0 = offset, s1 = offset, s2 = offset, s3 = offset;
        for (uint32_t k = 0; k < 2 * n; k += 2) {
            const __m256i w = _mm256_set1_epi32(
                int32_t(uint16_t(weights[k]) | (uint32_t(uint16_t(weights[k + 1])) << 16)));
            const __m256i* a = reinterpret_cast<const __m256i*>(rows[k] + 4 * x);
            const __m256i* b = reinterpret_cast<const __m256i*>(rows[k + 1] + 4 * x);
            const __m256i a03 = _mm256_loadu_si256(a), b03 = _mm256_loadu_si256(b);
            const __m256i a47 = _mm256_loadu_si256(a + 1), b47 = _mm256_loadu_si256(b + 1);
            s0 = _mm256_add_epi32(s0, _mm256_madd_epi16(_mm256_unpacklo_epi16(a03, b03), w));
            s1 = _mm256_add_epi32(s1, _mm256_madd_epi16(_mm256_unpackhi_epi16(a03, b03), w));
            s2 = _mm256_add_epi32(s2, _mm256_madd_epi16(_mm256_unpacklo_epi16(a47, b47), w));
            s3 = _mm256_add_epi32(s3, _mm256_madd_epi16(_mm256_unpackhi_epi16(a47, b47), w));
        }
        // 0 1 | 2 3 and 4 5 | 6 7, then bytes 0 1 4 5 | 2 3 6 7 put in order.
        const __m256i low =
            _mm256_packs_epi32(_mm256_srai_epi32(s0, 20), _mm256_srai_epi32(s1, 20));
        const __m256i high =
            _mm256_packs_epi32(_mm256_srai_epi32(s2, 20), _mm256_srai_epi32(s3, 20));
        const __m256i pixels = _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), pixels);
    }
    return x;
}

// Eight picture columns at a time: they come from eight neighbouring source
// pixels, loaded at once and put in place by one permutation.
uint32_t pick_columns(const uint32_t* wide, const uint32_t* columns, uint32_t width,
                      uint32_t* out) {
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const uint32_t base = columns[x];
        const __m256i at =
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x)),
                             _mm256_set1_epi32(int32_t(base)));
        const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wide + base));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_permutevar8x32_epi32(window, at));
    }
    return x;
}

struct Loops {
    template <uint32_t kPairs>
    static constexpr Across across = across_columns<kPairs>;
    template <uint32_t kPairs>
    static constexpr Down down = down_columns<kPairs>;
};

constexpr Set kAvx2 = make_set<Loops>(pick_columns, 8);

}  // namespace
#endif

const Set* avx2() {
#if defined(__AVX2__)
    return __builtin_cpu_supports("avx2") ? &kAvx2 : nullptr;
#else
    return nullptr;
#endif
}

}  // namespace gfx::scale::lanes
