// The scaler's AVX-512 loops: the smooth filter as the SSE2 loops compute it
// on four times the lanes, four picture columns across or sixteen pixels down
// at a time, and the plain fit's column pick sixteen columns at a time. This
// file alone is built with AVX-512 enabled, so it includes nothing with inline
// functions of the rest of the program.
#include "platform/gfx/frame_scale_lanes.h"

#if defined(__AVX512F__) && defined(__AVX512BW__)
// GCC 12's AVX-512 shifts, inserts and permutations start from a deliberately
// undefined register, which its own warning then reports.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

namespace gfx::scale::lanes {

#if defined(__AVX512F__) && defined(__AVX512BW__)
namespace {

inline __m512i load(const void* from) { return _mm512_loadu_si512(from); }

inline __m128i load128(const int16_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

inline __m256i load256(const int16_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

// After packing two registers lane by lane, their 64-bit pieces in order.
inline __m512i in_order(__m512i packed) {
    return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packed);
}

// Picture columns x .. x + 3 across, one per 128-bit lane, rounded to
// 1/256ths less 32768. kPairs as in the SSE2 loops.
template <uint32_t kPairs>
inline __m512i across_four(const int16_t* const from[4], const int16_t* weights, uint32_t pairs) {
    const uint32_t n = kPairs != 0 ? kPairs : pairs;
    __m512i sum = _mm512_setzero_si512();
    for (uint32_t k = 0; k < n; ++k) {
        __m512i four = _mm512_zextsi128_si512(load128(from[0] + 8 * k));
        four = _mm512_inserti32x4(four, load128(from[1] + 8 * k), 1);
        four = _mm512_inserti32x4(four, load128(from[2] + 8 * k), 2);
        four = _mm512_inserti32x4(four, load128(from[3] + 8 * k), 3);
        const __m512i mixed = _mm512_unpacklo_epi16(four, _mm512_bsrli_epi128(four, 8));
        // Columns x and x + 1 share one run of sixteen weights, x + 2 and x + 3 the next.
        const __m512i w = _mm512_inserti64x4(_mm512_zextsi256_si512(load256(weights + 16 * k)),
                                             load256(weights + size_t(pairs) * 16 + 16 * k), 1);
        sum = _mm512_add_epi32(sum, _mm512_madd_epi16(mixed, w));
    }
    return _mm512_srai_epi32(_mm512_add_epi32(sum, _mm512_set1_epi32(8 - 32768 * 16)), 4);
}

template <uint32_t kPairs>
uint32_t across_columns(const int16_t* channels, const uint32_t* first, const int16_t* weights,
                        uint32_t pairs, uint32_t width, int16_t* out) {
    uint32_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const int16_t* w = weights + size_t(x / 2) * pairs * 16;
        const int16_t* const low[4] = {
            channels + size_t(first[x]) * 4, channels + size_t(first[x + 1]) * 4,
            channels + size_t(first[x + 2]) * 4, channels + size_t(first[x + 3]) * 4};
        const int16_t* const high[4] = {
            channels + size_t(first[x + 4]) * 4, channels + size_t(first[x + 5]) * 4,
            channels + size_t(first[x + 6]) * 4, channels + size_t(first[x + 7]) * 4};
        const __m512i a = across_four<kPairs>(low, w, pairs);
        const __m512i b = across_four<kPairs>(high, w + size_t(pairs) * 32, pairs);
        _mm512_storeu_si512(out + 4 * x, in_order(_mm512_packs_epi32(a, b)));
    }
    return x;
}

// Sixteen pixels of one picture row at a time.
template <uint32_t kPairs>
uint32_t down_columns(const int16_t* const* rows, const int16_t* weights, uint32_t pairs,
                      int32_t add, uint32_t width, uint32_t* out) {
    const uint32_t n = kPairs != 0 ? kPairs : pairs;
    const __m512i offset = _mm512_set1_epi32(add);
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        // Per 128-bit lane: s0 pixels 0 2 4 6, s1 1 3 5 7, s2 8 10 12 14, s3 9 11 13 15.
        __m512i s0 = offset, s1 = offset, s2 = offset, s3 = offset;
        for (uint32_t k = 0; k < 2 * n; k += 2) {
            const __m512i w = _mm512_set1_epi32(
                int32_t(uint16_t(weights[k]) | (uint32_t(uint16_t(weights[k + 1])) << 16)));
            const int16_t* a = rows[k] + 4 * x;
            const int16_t* b = rows[k + 1] + 4 * x;
            const __m512i a07 = load(a), b07 = load(b);
            const __m512i a8f = load(a + 32), b8f = load(b + 32);
            s0 = _mm512_add_epi32(s0, _mm512_madd_epi16(_mm512_unpacklo_epi16(a07, b07), w));
            s1 = _mm512_add_epi32(s1, _mm512_madd_epi16(_mm512_unpackhi_epi16(a07, b07), w));
            s2 = _mm512_add_epi32(s2, _mm512_madd_epi16(_mm512_unpacklo_epi16(a8f, b8f), w));
            s3 = _mm512_add_epi32(s3, _mm512_madd_epi16(_mm512_unpackhi_epi16(a8f, b8f), w));
        }
        // Lanes 0 1 | 2 3 | 4 5 | 6 7 and 8 9 | ... | 14 15, then bytes put in order.
        const __m512i low =
            _mm512_packs_epi32(_mm512_srai_epi32(s0, 20), _mm512_srai_epi32(s1, 20));
        const __m512i high =
            _mm512_packs_epi32(_mm512_srai_epi32(s2, 20), _mm512_srai_epi32(s3, 20));
        _mm512_storeu_si512(out + x, in_order(_mm512_packus_epi16(low, high)));
    }
    return x;
}

// Sixteen picture columns at a time from sixteen neighbouring source pixels.
uint32_t pick_columns(const uint32_t* wide, const uint32_t* columns, uint32_t width,
                      uint32_t* out) {
    uint32_t x = 0;
    for (; x + 16 <= width; x += 16) {
        const uint32_t base = columns[x];
        const __m512i at = _mm512_sub_epi32(load(columns + x), _mm512_set1_epi32(int32_t(base)));
        _mm512_storeu_si512(out + x, _mm512_permutexvar_epi32(at, load(wide + base)));
    }
    return x;
}

struct Loops {
    template <uint32_t kPairs>
    static constexpr Across across = across_columns<kPairs>;
    template <uint32_t kPairs>
    static constexpr Down down = down_columns<kPairs>;
};

constexpr Set kAvx512 = make_set<Loops>(pick_columns, 16);

}  // namespace
#endif

const Set* avx512() {
#if defined(__AVX512F__) && defined(__AVX512BW__)
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? &kAvx512
                                                                                   : nullptr;
#else
    return nullptr;
#endif
}

}  // namespace gfx::scale::lanes
