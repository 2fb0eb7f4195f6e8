// The scaler's AVX2 operations for the loops of frame_scale_lanes.h: two
// picture columns across or eight pixels down at a time, and the plain fit's
// column pick eight columns at a time. This file alone is built with AVX2
// enabled, so it includes nothing with inline functions of the rest of the
// program.
#include "platform/gfx/soft/frame_scale_lanes.h"

#if defined(__AVX2__)
#include <immintrin.h>
#endif

namespace gfx::scale::lanes {

#if defined(__AVX2__)
namespace {

inline __m128i load128(const int16_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

struct Ops {
    using V = __m256i;
    static constexpr uint32_t kColumns = 2;
    static constexpr bool kPicks = true;
    static V load(const void* from) { return _mm256_loadu_si256(static_cast<const V*>(from)); }
    static void store(void* to, V v) { _mm256_storeu_si256(static_cast<V*>(to), v); }
    static V zero() { return _mm256_setzero_si256(); }
    static V set1(int32_t v) { return _mm256_set1_epi32(v); }
    static V add(V a, V b) { return _mm256_add_epi32(a, b); }
    static V sub(V a, V b) { return _mm256_sub_epi32(a, b); }
    static V madd(V a, V b) { return _mm256_madd_epi16(a, b); }
    static V unpacklo(V a, V b) { return _mm256_unpacklo_epi16(a, b); }
    static V unpackhi(V a, V b) { return _mm256_unpackhi_epi16(a, b); }
    static V shift_bytes8(V a) { return _mm256_srli_si256(a, 8); }
    template <int kBits>
    static V sra(V a) {
        return _mm256_srai_epi32(a, kBits);
    }
    static V packs(V a, V b) { return _mm256_packs_epi32(a, b); }
    static V packus(V a, V b) { return _mm256_packus_epi16(a, b); }
    static V in_order(V packed) { return _mm256_permute4x64_epi64(packed, 0xD8); }
    static V permute(V window, V at) { return _mm256_permutevar8x32_epi32(window, at); }
    static V columns(const int16_t* const* from, uint32_t k) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(load128(from[0] + 8 * k)),
                                       load128(from[1] + 8 * k), 1);
    }
    // Columns x and x + 1 share one run of sixteen weights.
    static V weights(const int16_t* w, uint32_t, uint32_t k) { return load(w + 16 * k); }
};

constexpr Set kAvx2 = make_set<Ops>();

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
