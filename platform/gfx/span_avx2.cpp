// The sixteen-lane span kernel for processors with AVX2: blended runs, the
// texels fetched with hardware gathers. Copying runs stay with the scalar
// loop at this level: with two gathers per sixteen pixels they were slower
// than it (objects 151 us against 113 us a pass on a Zen 4).
//
// This file alone is built with AVX2 enabled, so it includes nothing with
// inline functions of the rest of the program (the linker could keep this
// file's copy of them) and keeps its own helpers file-local.
#include "platform/gfx/span.h"

#if defined(__AVX2__)
#include "platform/gfx/span_lanes.h"
#endif

namespace gfx::span {

#if defined(__AVX2__)
namespace {

// A group's lanes reach 15 steps from its first texel coordinate: below this
// step the offsets fit 32 bits.
constexpr int64_t kMaxStep = int64_t(1) << 26;
// Shorter tails are drawn one by one by the caller.
constexpr int kMinMasked = 4;

// One 8-bit channel of sixteen texels, one per 16-bit lane. ta holds the
// texels of pixels 0-3 and 8-11, tb those of 4-7 and 12-15, so the packing
// (which works within each half of the register) puts them in pixel order.
inline __m256i channel(__m256i ta, __m256i tb, int shift) {
    const __m256i m255 = _mm256_set1_epi32(0xFF);
    return _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(ta, shift), m255),
                              _mm256_and_si256(_mm256_srli_epi32(tb, shift), m255));
}

template <bool kDepth>
int blend_row16(const Row& r) {
    if (r.dtu >= kMaxStep || r.dtu <= -kMaxStep) return 0;
    const int count = r.count;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i dvec = _mm256_set1_epi16(int16_t(r.z));
    const __m256i dtu = _mm256_set1_epi32(int32_t(r.dtu));
    // Texel offsets of the lanes in the order channel() expects.
    const __m256i off_a = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11), dtu);
    const __m256i off_b = _mm256_mullo_epi32(_mm256_setr_epi32(4, 5, 6, 7, 12, 13, 14, 15), dtu);
    const int64_t step = r.dtu * 16;
    int64_t tu = r.tu;
    int i = 0;
    for (; i < count; i += 16, tu += step) {
        const int left = count - i;
        if (left < 16 && (left < kMinMasked || r.room - i < 16)) break;
        __m256i pass = _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(left < 16 ? left : 16)), lane);
        __m256i dst_depth = zero;
        if (kDepth) {
            dst_depth = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.depth + i));
            // z <= depth, unsigned: the saturated difference is zero.
            pass = _mm256_and_si256(pass,
                                    _mm256_cmpeq_epi16(_mm256_subs_epu16(dvec, dst_depth), zero));
            if (_mm256_testz_si256(pass, pass)) continue;
        }
        // Only lanes that draw read their texel.
        const int* const base = reinterpret_cast<const int*>(r.argb + (tu >> kFrac));
        const __m256i f = _mm256_set1_epi32(int32_t(tu & ((int64_t(1) << kFrac) - 1)));
        const __m256i ia = _mm256_srai_epi32(_mm256_add_epi32(f, off_a), kFrac);
        const __m256i ib = _mm256_srai_epi32(_mm256_add_epi32(f, off_b), kFrac);
        const __m256i ta =
            _mm256_mask_i32gather_epi32(zero, base, ia, _mm256_unpacklo_epi16(pass, pass), 4);
        const __m256i tb =
            _mm256_mask_i32gather_epi32(zero, base, ib, _mm256_unpackhi_epi16(pass, pass), 4);
        // Texels with any alpha are opaque (colour-keyed images).
        const __m256i clear =
            _mm256_packs_epi32(_mm256_cmpeq_epi32(_mm256_srli_epi32(ta, 24), zero),
                               _mm256_cmpeq_epi32(_mm256_srli_epi32(tb, 24), zero));
        const __m256i write = _mm256_andnot_si256(clear, pass);
        __m256i* const out = reinterpret_cast<__m256i*>(r.color + i);
        const __m256i dst = _mm256_loadu_si256(out);
        const __m256i value =
            lanes::blend(channel(ta, tb, 16), channel(ta, tb, 8), channel(ta, tb, 0), r.alpha, dst);
        _mm256_storeu_si256(out, _mm256_blendv_epi8(dst, value, write));
        if (kDepth)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(r.depth + i),
                                _mm256_blendv_epi8(dst_depth, dvec, pass));
    }
    return i < count ? i : count;
}

constexpr Kernels kSet = {
    {{nullptr, nullptr, blend_row16<false>}, {nullptr, nullptr, blend_row16<true>}}, {0, 0, 1}, {}};

}  // namespace

const Kernels* avx2_kernels() { return &kSet; }
#else
const Kernels* avx2_kernels() { return nullptr; }
#endif

}  // namespace gfx::span
