// The scaler's SSE2 operations: every x86-64 processor has SSE2, so this
// file needs no flags of its own. Neighbouring taps go in pairs through one
// 16-bit multiply-add (pmaddwd); frame_scale_lanes.h has the data and the
// loops. SSE2 has no variable permutation, so the plain fit picks its
// columns in the scaler's own loop.
#include "platform/gfx/soft/frame_scale_lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gfx::scale::lanes {

#if defined(__SSE2__)
namespace {

struct Ops {
    using V = __m128i;
    static constexpr uint32_t kColumns = 1;
    static constexpr bool kPicks = false;
    static V load(const void* from) { return _mm_loadu_si128(static_cast<const V*>(from)); }
    static void store(void* to, V v) { _mm_storeu_si128(static_cast<V*>(to), v); }
    static V zero() { return _mm_setzero_si128(); }
    static V set1(int32_t v) { return _mm_set1_epi32(v); }
    static V add(V a, V b) { return _mm_add_epi32(a, b); }
    static V madd(V a, V b) { return _mm_madd_epi16(a, b); }
    static V unpacklo(V a, V b) { return _mm_unpacklo_epi16(a, b); }
    static V unpackhi(V a, V b) { return _mm_unpackhi_epi16(a, b); }
    static V shift_bytes8(V a) { return _mm_srli_si128(a, 8); }
    template <int kBits>
    static V sra(V a) {
        return _mm_srai_epi32(a, kBits);
    }
    static V packs(V a, V b) { return _mm_packs_epi32(a, b); }
    static V packus(V a, V b) { return _mm_packus_epi16(a, b); }
    static V in_order(V packed) { return packed; }
    static V columns(const int16_t* const* from, uint32_t k) { return load(from[0] + 8 * k); }
    static V weights(const int16_t* w, uint32_t, uint32_t k) { return load(w + 16 * k); }
};

constexpr Set kSse2 = make_set<Ops>();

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
