// The smooth scaler's SSE2 loops: every x86-64 processor has SSE2, so this
// file needs no flags of its own. Neighbouring taps go in pairs through one
// 16-bit multiply-add (pmaddwd); frame_scale_lanes.h has the data.
#include "platform/gfx/frame_scale_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx::scale::lanes {

#if defined(__SSE2__)
namespace {

// One picture column across: pairs of neighbouring source pixels, their
// channels interleaved (b0 b1 g0 g1 r0 r1 0 0), times their weights, summed
// and rounded to 1/256ths less 32768. kPairs is the number of pairs, or 0 when
// it is only known at run time.
template <uint32_t kPairs>
inline __m128i across_column(const int16_t* from, const int16_t* weights, uint32_t pairs) {
    const uint32_t n = kPairs != 0 ? kPairs : pairs;
    __m128i sum = _mm_setzero_si128();
    for (uint32_t k = 0; k < n; ++k) {
        const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8 * k));
        const __m128i mixed = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + 16 * k));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(mixed, w));
    }
    // (sum + 8) / 16 - 32768 in one shift.
    return _mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(8 - 32768 * 16)), 4);
}

template <uint32_t kPairs>
uint32_t across_columns(const int16_t* channels, const uint32_t* first, const int16_t* weights,
                        uint32_t pairs, uint32_t width, int16_t* out) {
    uint32_t x = 0;
    for (; x + 2 <= width; x += 2) {
        const int16_t* w = weights + size_t(x / 2) * pairs * 16;
        const __m128i a = across_column<kPairs>(channels + size_t(first[x]) * 4, w, pairs);
        const __m128i b = across_column<kPairs>(channels + size_t(first[x + 1]) * 4, w + 8, pairs);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), _mm_packs_epi32(a, b));
    }
    return x;
}

// Four pixels of one picture row at a time.
template <uint32_t kPairs>
uint32_t down_columns(const int16_t* const* rows, const int16_t* weights, uint32_t pairs,
                      int32_t add, uint32_t width, uint32_t* out) {
    const uint32_t n = kPairs != 0 ? kPairs : pairs;
    const __m128i offset = _mm_set1_epi32(add);
    uint32_t x = 0;
    for (; x + 4 <= width; x += 4) {
        __m128i s0 = offset, s1 = offset, s2 = offset, s3 = offset;  // one per pixel
        for (uint32_t k = 0; k < 2 * n; k += 2) {
            const __m128i w = _mm_set1_epi32(
                int32_t(uint16_t(weights[k]) | (uint32_t(uint16_t(weights[k + 1])) << 16)));
            const __m128i* a = reinterpret_cast<const __m128i*>(rows[k] + 4 * x);
            const __m128i* b = reinterpret_cast<const __m128i*>(rows[k + 1] + 4 * x);
            const __m128i a01 = _mm_loadu_si128(a), b01 = _mm_loadu_si128(b);
            const __m128i a23 = _mm_loadu_si128(a + 1), b23 = _mm_loadu_si128(b + 1);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(a01, b01), w));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(a01, b01), w));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(a23, b23), w));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(a23, b23), w));
        }
        const __m128i pixels =
            _mm_packus_epi16(_mm_packs_epi32(_mm_srai_epi32(s0, 20), _mm_srai_epi32(s1, 20)),
                             _mm_packs_epi32(_mm_srai_epi32(s2, 20), _mm_srai_epi32(s3, 20)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), pixels);
    }
    return x;
}

struct Loops {
    template <uint32_t kPairs>
    static constexpr Across across = across_columns<kPairs>;
    template <uint32_t kPairs>
    static constexpr Down down = down_columns<kPairs>;
};

constexpr Set kSse2 = make_set<Loops>(nullptr, 0);  // SSE2 has no variable permutation

}  // namespace
#endif

const Set* sse2() {
#if defined(__SSE2__)
    return &kSse2;
#else
    return nullptr;
#endif
}

}  // namespace gfx::scale::lanes
