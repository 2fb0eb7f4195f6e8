// The scaler's operations for the Advanced SIMD unit (NEON) of 64-bit ARM
// processors, which every one of them has, so this file needs no flags of
// its own: one picture column across or four pixels down at a time, as at
// the SSE2 level, and the plain fit's column pick four columns at a time
// through a byte table lookup. pmaddwd becomes two widening multiplies and a
// pairwise add, which wrap alike; the packs saturate as SSE2's do.
#include "platform/gfx/soft/frame_scale_lanes.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace gfx::scale::lanes {

#if defined(__ARM_NEON)
namespace {

struct Ops {
    using V = int32x4_t;
    static constexpr uint32_t kColumns = 1;
    static constexpr bool kPicks = true;
    static V load(const void* from) { return vld1q_s32(static_cast<const int32_t*>(from)); }
    static void store(void* to, V v) { vst1q_s32(static_cast<int32_t*>(to), v); }
    static V zero() { return vdupq_n_s32(0); }
    static V set1(int32_t v) { return vdupq_n_s32(v); }
    static V add(V a, V b) { return vaddq_s32(a, b); }
    static V sub(V a, V b) { return vsubq_s32(a, b); }
    static V madd(V a, V b) {
        const int16x8_t a16 = vreinterpretq_s16_s32(a), b16 = vreinterpretq_s16_s32(b);
        const int32x4_t lo = vmull_s16(vget_low_s16(a16), vget_low_s16(b16));
        const int32x4_t hi = vmull_high_s16(a16, b16);
        return vpaddq_s32(lo, hi);
    }
    static V unpacklo(V a, V b) {
        return vreinterpretq_s32_s16(
            vzip1q_s16(vreinterpretq_s16_s32(a), vreinterpretq_s16_s32(b)));
    }
    static V unpackhi(V a, V b) {
        return vreinterpretq_s32_s16(
            vzip2q_s16(vreinterpretq_s16_s32(a), vreinterpretq_s16_s32(b)));
    }
    static V shift_bytes8(V a) {
        return vreinterpretq_s32_s8(vextq_s8(vreinterpretq_s8_s32(a), vdupq_n_s8(0), 8));
    }
    template <int kBits>
    static V sra(V a) {
        return vshrq_n_s32(a, kBits);
    }
    static V packs(V a, V b) {
        return vreinterpretq_s32_s16(vcombine_s16(vqmovn_s32(a), vqmovn_s32(b)));
    }
    static V packus(V a, V b) {
        return vreinterpretq_s32_u8(vcombine_u8(vqmovun_s16(vreinterpretq_s16_s32(a)),
                                                vqmovun_s16(vreinterpretq_s16_s32(b))));
    }
    static V in_order(V packed) { return packed; }
    // Lane i takes 32-bit lane at[i] of the window: the bytes 4 * at[i] .. + 3.
    static V permute(V window, V at) {
        const uint32x4_t bytes =
            vmlaq_n_u32(vdupq_n_u32(0x03020100), vreinterpretq_u32_s32(at), 0x04040404);
        return vreinterpretq_s32_u8(
            vqtbl1q_u8(vreinterpretq_u8_s32(window), vreinterpretq_u8_u32(bytes)));
    }
    static V columns(const int16_t* const* from, uint32_t k) { return load(from[0] + 8 * k); }
    static V weights(const int16_t* w, uint32_t, uint32_t k) { return load(w + 16 * k); }
};

constexpr Set kNeon = make_set<Ops>();

}  // namespace
#endif

const Set* neon() {
#if defined(__ARM_NEON)
    return &kNeon;
#else
    return nullptr;
#endif
}

}  // namespace gfx::scale::lanes
