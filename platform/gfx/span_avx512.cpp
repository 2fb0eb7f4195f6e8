// The span kernels for processors with AVX-512 (F, BW, VL). This file alone
// is built with AVX-512 enabled; see span_avx2.cpp for what it may include.
//
// No gathers: the texels a group of sixteen pixels reads lie within 32 texels
// of the row when the step is below two texels a pixel (every sprite of the
// game), so the group loads that window into two registers and picks its
// texels with one permutation. Masked loads and stores keep every access
// inside the run's texels and pixels, so the last group needs no room.
#include "platform/gfx/span.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__)
// GCC 12's AVX-512 shifts and narrowings start from a deliberately undefined
// register, which its own warning then reports.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include "platform/gfx/span_lanes.h"
#endif

namespace gfx::span {

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__)
namespace {

constexpr int kFrac = 24;  // fraction bits of the texel coordinate
// Sixteen pixels at this step or less reach at most 31 texels beyond their
// first (15 * 2 - 1 plus the fraction).
constexpr int64_t kMaxStep = int64_t(2) << kFrac;

template <bool kDepth, Op kOp>
int row16(const Row& r) {
    if (r.dtu >= kMaxStep || r.dtu <= -kMaxStep) return 0;
    const int count = r.count;
    const __m256i dvec = _mm256_set1_epi16(int16_t(r.z));
    const __m512i off =
        _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm512_set1_epi32(int32_t(r.dtu)));
    const int64_t step = r.dtu * 16;
    int64_t tu = r.tu;
    for (int i = 0; i < count; i += 16, tu += step) {
        const int left = count - i;
        const int active = left < 16 ? left : 16;
        const __mmask16 lanes_on = __mmask16((1u << active) - 1);
        __mmask16 pass = lanes_on;
        if (kDepth) {
            const __m256i dst_depth = _mm256_maskz_loadu_epi16(lanes_on, r.depth + i);
            // z <= depth, unsigned.
            pass = _mm256_mask_cmple_epu16_mask(lanes_on, dvec, dst_depth);
            if (pass == 0) continue;
        }
        // The window: from the lowest texel of the group's active lanes to
        // the highest, at most 32.
        const int64_t first = tu >> kFrac;
        const int64_t last = (tu + r.dtu * (active - 1)) >> kFrac;
        const int64_t low = first < last ? first : last;
        const int n = int((first < last ? last : first) - low + 1);
        const __mmask16 lo = __mmask16(n >= 16 ? 0xFFFF : (1u << n) - 1);
        const __mmask16 hi = __mmask16(n > 16 ? (1u << (n - 16)) - 1 : 0);
        const __m512i f = _mm512_set1_epi32(int32_t(tu & ((int64_t(1) << kFrac) - 1)));
        const __m512i idx = _mm512_add_epi32(_mm512_srai_epi32(_mm512_add_epi32(f, off), kFrac),
                                             _mm512_set1_epi32(int32_t(first - low)));
        // The argb window as 16-bit words: texel k is word 2k (green, blue)
        // and word 2k + 1 (alpha, red). One permutation fetches both words of
        // the sixteen texels: (green, blue) in the low half, (alpha, red) in
        // the high half.
        const __m256i idx16 = _mm512_cvtepi32_epi16(idx);
        __m256i gb = _mm256_setzero_si256(), ar = gb;
        if (kOp != kOpaque) {
            const __m256i word = _mm256_add_epi16(idx16, idx16);
            const __m512i words = _mm512_inserti64x4(
                _mm512_castsi256_si512(word), _mm256_add_epi16(word, _mm256_set1_epi16(1)), 1);
            const uint32_t* const window = r.argb + low;
            const __m512i t = _mm512_permutex2var_epi16(
                _mm512_maskz_loadu_epi32(lo, window), words,
                hi ? _mm512_maskz_loadu_epi32(hi, window + 16) : _mm512_setzero_si512());
            gb = _mm512_castsi512_si256(t);
            ar = _mm512_extracti64x4_epi64(t, 1);
        }
        __mmask16 write = pass;
        // Texels with any alpha are opaque (colour-keyed images).
        if (kOp != kOpaque) write &= _mm256_test_epi16_mask(ar, _mm256_set1_epi16(int16_t(0xFF00)));
        __m256i value;
        if (kOp == kMix) {
            const __m256i m255 = _mm256_set1_epi16(0xFF);
            value = lanes::blend(_mm256_and_si256(ar, m255), _mm256_srli_epi16(gb, 8),
                                 _mm256_and_si256(gb, m255), r.alpha,
                                 _mm256_maskz_loadu_epi16(write, r.color + i));
        } else {
            // Copies take the narrowed texels as they are.
            const uint16_t* const window = r.rgb565 + low;
            value = _mm256_permutex2var_epi16(
                _mm256_maskz_loadu_epi16(lo, window), idx16,
                hi ? _mm256_maskz_loadu_epi16(hi, window + 16) : _mm256_setzero_si256());
        }
        _mm256_mask_storeu_epi16(r.color + i, write, value);
        if (kDepth) _mm256_mask_storeu_epi16(r.depth + i, pass, dvec);
    }
    return count;
}

// Copies of fewer than sixteen pixels (the shots: 7.5 on average) are cheaper
// in the scalar loop: 162-170 us a pass against 186 us.
constexpr Kernels kSet = {{{row16<false, kOpaque>, row16<false, kKeyed>, row16<false, kMix>},
                           {row16<true, kOpaque>, row16<true, kKeyed>, row16<true, kMix>}},
                          {16, 16, 1}};

}  // namespace

const Kernels* avx512_kernels() { return &kSet; }
#else
const Kernels* avx512_kernels() { return nullptr; }
#endif

}  // namespace gfx::span
