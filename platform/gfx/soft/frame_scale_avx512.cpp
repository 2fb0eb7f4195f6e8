// The scaler's AVX-512 operations for the loops of frame_scale_lanes.h: four
// picture columns across or sixteen pixels down at a time, and the plain
// fit's column pick sixteen columns at a time. This file alone is built with
// AVX-512 enabled, so it includes nothing with inline functions of the rest
// of the program.
#include "platform/gfx/soft/frame_scale_lanes.h"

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

inline __m128i load128(const int16_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

inline __m256i load256(const int16_t* from) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

struct Ops {
    using V = __m512i;
    static constexpr uint32_t kColumns = 4;
    static constexpr bool kPicks = true;
    static V load(const void* from) { return _mm512_loadu_si512(from); }
    static void store(void* to, V v) { _mm512_storeu_si512(to, v); }
    static V zero() { return _mm512_setzero_si512(); }
    static V set1(int32_t v) { return _mm512_set1_epi32(v); }
    static V add(V a, V b) { return _mm512_add_epi32(a, b); }
    static V sub(V a, V b) { return _mm512_sub_epi32(a, b); }
    static V madd(V a, V b) { return _mm512_madd_epi16(a, b); }
    static V unpacklo(V a, V b) { return _mm512_unpacklo_epi16(a, b); }
    static V unpackhi(V a, V b) { return _mm512_unpackhi_epi16(a, b); }
    static V shift_bytes8(V a) { return _mm512_bsrli_epi128(a, 8); }
    template <int kBits>
    static V sra(V a) {
        return _mm512_srai_epi32(a, kBits);
    }
    static V packs(V a, V b) { return _mm512_packs_epi32(a, b); }
    static V packus(V a, V b) { return _mm512_packus_epi16(a, b); }
    static V in_order(V packed) {
        return _mm512_permutexvar_epi64(_mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7), packed);
    }
    static V permute(V window, V at) { return _mm512_permutexvar_epi32(at, window); }
    static V columns(const int16_t* const* from, uint32_t k) {
        V four = _mm512_zextsi128_si512(load128(from[0] + 8 * k));
        four = _mm512_inserti32x4(four, load128(from[1] + 8 * k), 1);
        four = _mm512_inserti32x4(four, load128(from[2] + 8 * k), 2);
        return _mm512_inserti32x4(four, load128(from[3] + 8 * k), 3);
    }
    // Columns x and x + 1 share one run of sixteen weights, x + 2 and x + 3 the next.
    static V weights(const int16_t* w, uint32_t pairs, uint32_t k) {
        return _mm512_inserti64x4(_mm512_zextsi256_si512(load256(w + 16 * k)),
                                  load256(w + size_t(pairs) * 16 + 16 * k), 1);
    }
};

constexpr Set kAvx512 = make_set<Ops>();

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
