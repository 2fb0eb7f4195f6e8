// The eight-lane span kernels for the Advanced SIMD unit (NEON) of 64-bit ARM
// processors, which every one of them has, so this file needs no flags of its
// own. The same kernels as the SSE2 file's, lane for lane: blended runs, and
// whole rectangles whose texel columns are worked out once.
//
// A rectangle's texels come from windows instead of one load a lane: eight
// pixels at a step of at most two texels read from 16 neighbouring ones, so
// each group loads 16 texels of its row (four registers of argb words, two of
// narrowed ones) and picks its lanes' bytes by table lookups, which also put
// each channel into 16-bit lanes at once (an index past the table gives a
// zero byte). The windows lie inside the texture row: they are moved left
// from its end when they would pass it; a texture narrower than a window, or
// a group spread wider, is read lane by lane.
#include <algorithm>
#include <cstdint>

#include "platform/gfx/soft/span.h"

#if defined(__ARM_NEON)
#include "platform/gfx/soft/span_lanes.h"
#endif

namespace gfx::span {

#if defined(__ARM_NEON)
namespace {

using V = uint16x8_t;

// Eight texels split into 8-bit channels, one per 16-bit lane; t0 holds the
// texels of pixels 0-3 and t1 those of 4-7. In memory a texel is the bytes
// b g r a, so the even bytes are blue and red, the odd ones green and alpha.
struct Texels {
    V br, ga;
    V b() const { return vandq_u16(br, vdupq_n_u16(0xFF)); }
    V r() const { return vshrq_n_u16(br, 8); }
    V g() const { return vandq_u16(ga, vdupq_n_u16(0xFF)); }
    // Texels with any alpha are opaque (colour-keyed images).
    V opaque() const { return vtstq_u16(ga, vdupq_n_u16(0xFF00)); }
};

inline Texels split(uint32x4_t t0, uint32x4_t t1) {
    const uint8x16_t lo = vreinterpretq_u8_u32(t0), hi = vreinterpretq_u8_u32(t1);
    return {vreinterpretq_u16_u8(vuzp1q_u8(lo, hi)), vreinterpretq_u16_u8(vuzp2q_u8(lo, hi))};
}

// The texels of eight lanes from their columns t; in_a_row: t[j] = t[0] + j.
[[gnu::always_inline]] inline Texels fetch(const uint32_t* argb, const int32_t* t, bool in_a_row) {
    if (in_a_row) return split(vld1q_u32(argb + t[0]), vld1q_u32(argb + t[0] + 4));
    uint32x4_t t0 = vld1q_dup_u32(argb + t[0]);
    t0 = vld1q_lane_u32(argb + t[1], t0, 1);
    t0 = vld1q_lane_u32(argb + t[2], t0, 2);
    t0 = vld1q_lane_u32(argb + t[3], t0, 3);
    uint32x4_t t1 = vld1q_dup_u32(argb + t[4]);
    t1 = vld1q_lane_u32(argb + t[5], t1, 1);
    t1 = vld1q_lane_u32(argb + t[6], t1, 2);
    t1 = vld1q_lane_u32(argb + t[7], t1, 3);
    return split(t0, t1);
}

[[gnu::always_inline]] inline V fetch565(const uint16_t* rgb565, const int32_t* t, bool in_a_row) {
    if (in_a_row) return vld1q_u16(rgb565 + t[0]);
    V v = vld1q_dup_u16(rgb565 + t[0]);
    v = vld1q_lane_u16(rgb565 + t[1], v, 1);
    v = vld1q_lane_u16(rgb565 + t[2], v, 2);
    v = vld1q_lane_u16(rgb565 + t[3], v, 3);
    v = vld1q_lane_u16(rgb565 + t[4], v, 4);
    v = vld1q_lane_u16(rgb565 + t[5], v, 5);
    v = vld1q_lane_u16(rgb565 + t[6], v, 6);
    v = vld1q_lane_u16(rgb565 + t[7], v, 7);
    return v;
}

bool in_a_row(const int32_t* t) {
    for (int j = 1; j < 8; ++j)
        if (t[j] != t[0] + j) return false;
    return true;
}

// Eight pixels of a blended run at a time. A last group of kMinMasked to
// seven pixels is drawn through a lane mask when the row has room for eight
// pixels there (the lanes past the run write back what they read).
template <bool kDepth>
int blend_row_x8(const Row& r) {
    static const uint16_t kLane[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    uint16_t* const color = r.color;
    uint16_t* const depth = r.depth;
    const int count = r.count;
    const int64_t dtu = r.dtu;
    int64_t tu = r.tu;
    const V dvec = vdupq_n_u16(r.z);
    const V lane = vld1q_u16(kLane);
    const V alpha = vdupq_n_u16(uint16_t(r.alpha));
    const V inv_a = vdupq_n_u16(uint16_t(255 - r.alpha));
    constexpr int kMinMasked = 5;
    int i = 0;
    for (; i < count && i + 8 <= r.room; i += 8) {
        const int left = count - i;
        if (left < kMinMasked) break;  // a few pixels: cheaper one by one
        int32_t tx[8];
        int64_t t = tu;
        for (int k = 0; k < 8; ++k) tx[k] = int32_t(t >> kFrac), t += dtu;
        tu = t;
        // Lanes past the run read the first texel instead of one outside.
        if (left < 8)
            for (int k = left; k < 8; ++k) tx[k] = tx[0];
        V pass = vcltq_u16(lane, vdupq_n_u16(uint16_t(left < 8 ? left : 8)));
        V dst_depth = vdupq_n_u16(0);
        if (kDepth) {
            dst_depth = vld1q_u16(depth + i);
            pass = vandq_u16(pass, vcleq_u16(dvec, dst_depth));
            if (vmaxvq_u16(pass) == 0) continue;
        }
        const V dst = vld1q_u16(color + i);
        const Texels tex = fetch(r.argb, tx, left >= 8 && in_a_row(tx));
        const V write = vandq_u16(pass, tex.opaque());
        const V value = lanes::blend(tex.r(), tex.g(), tex.b(), alpha, inv_a, dst);
        vst1q_u16(color + i, vbslq_u16(write, value, dst));
        if (kDepth) vst1q_u16(depth + i, vbslq_u16(pass, dvec, dst_depth));
    }
    return i < count ? i : count;
}

// Whole rectangles in one call: which texel column each lane reads is the
// same in every row, so it is worked out once per rectangle, and every row
// only fetches, tests and writes. Rectangles up to this many groups of eight
// (256 pixels) wide.
constexpr int kMaxGroups = 32;

// Texels in a window.
constexpr int kWindow = 16;

struct Group {
    int first;         // the pixel of lane 0
    int32_t texel[8];  // the texel column each lane reads
    bool in_a_row;     // texel[j] = texel[0] + j
    int window;        // the window's first texel column; -1: lane by lane
    // The bytes of the window's argb words that make each lane's blue,
    // green, red and alpha, and of its narrowed texels each lane's texel.
    uint8x16_t pick_b, pick_g, pick_r, pick_a, pick565;
    V on;  // the lanes that draw: a lane whose pixel an earlier group drew is off
};

void make_group(Group& g, const Block& b, int first, int done) {
    static const uint16_t kLane[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    g.first = first;
    // Lanes past the row's last pixel are off and read its texel.
    const int lanes = std::min(8, b.count - first);
    int64_t tu = b.tu + b.dtu * first;
    for (int j = 0; j < lanes; ++j, tu += b.dtu) g.texel[j] = int32_t(tu >> kFrac);
    for (int j = lanes; j < 8; ++j) g.texel[j] = g.texel[lanes - 1];
    const uint16x8_t pixel = vaddq_u16(vld1q_u16(kLane), vdupq_n_u16(uint16_t(first)));
    g.on = vandq_u16(vcgeq_u16(pixel, vdupq_n_u16(uint16_t(done))),
                     vcltq_u16(pixel, vdupq_n_u16(uint16_t(b.count))));
    const int32x4_t t0 = vld1q_s32(g.texel), t1 = vld1q_s32(g.texel + 4);
    g.in_a_row = in_a_row(g.texel);
    g.window = -1;
    if (b.tex_w < uint32_t(kWindow)) return;
    const int32_t lowest = std::min(vminvq_s32(t0), vminvq_s32(t1));
    const int32_t highest = std::max(vmaxvq_s32(t0), vmaxvq_s32(t1));
    const int32_t window = std::min(lowest, int32_t(b.tex_w) - kWindow);
    if (highest - window >= kWindow) return;
    g.window = window;
    // Each lane's texel in the window, k; its bytes 4k .. 4k + 3 in the low
    // byte of its 16-bit lane and a byte past the table above, and for the
    // narrowed texels 2k and 2k + 1.
    const int32x4_t w = vdupq_n_s32(window);
    const uint16x8_t k = vreinterpretq_u16_s16(
        vcombine_s16(vmovn_s32(vsubq_s32(t0, w)), vmovn_s32(vsubq_s32(t1, w))));
    const uint16x8_t bytes = vorrq_u16(vshlq_n_u16(k, 2), vdupq_n_u16(0xFF00));
    g.pick_b = vreinterpretq_u8_u16(bytes);
    g.pick_g = vreinterpretq_u8_u16(vorrq_u16(bytes, vdupq_n_u16(1)));
    g.pick_r = vreinterpretq_u8_u16(vorrq_u16(bytes, vdupq_n_u16(2)));
    g.pick_a = vreinterpretq_u8_u16(vorrq_u16(bytes, vdupq_n_u16(3)));
    g.pick565 = vreinterpretq_u8_u16(vmlaq_n_u16(vdupq_n_u16(0x0100), k, 2 * 257));
}

inline V pick(const uint8x16x4_t& window, uint8x16_t bytes) {
    return vreinterpretq_u16_u8(vqtbl4q_u8(window, bytes));
}

// The group's pixels of one row, from the texture row argb / rgb565; alpha
// and inv_a: the constant alpha and 255 less it in every lane.
template <bool kDepth, Op kOp>
[[gnu::always_inline]] inline void draw_group(const Group& g, const uint32_t* argb,
                                              const uint16_t* rgb565, uint16_t* color,
                                              uint16_t* depth, V dvec, V alpha, V inv_a) {
    V pass = g.on;
    V dst_depth = vdupq_n_u16(0);
    if (kDepth) {
        dst_depth = vld1q_u16(depth + g.first);
        pass = vandq_u16(pass, vcleq_u16(dvec, dst_depth));
        if (vmaxvq_u16(pass) == 0) return;
    }
    uint16_t* const out = color + g.first;
    const V dst = vld1q_u16(out);
    V write = pass, value;
    if (g.window >= 0) {
        const uint8_t* const from = reinterpret_cast<const uint8_t*>(argb + g.window);
        if (kOp != kOpaque) {
            const uint8x16x4_t window = vld1q_u8_x4(from);
            // Texels with any alpha are opaque (colour-keyed images).
            const V a = pick(window, g.pick_a);
            write = vandq_u16(pass, vtstq_u16(a, a));
            if (kOp == kMix)
                value = lanes::blend(pick(window, g.pick_r), pick(window, g.pick_g),
                                     pick(window, g.pick_b), alpha, inv_a, dst);
        }
        if (kOp != kMix)
            value = vreinterpretq_u16_u8(vqtbl2q_u8(
                vld1q_u8_x2(reinterpret_cast<const uint8_t*>(rgb565 + g.window)), g.pick565));
    } else if (kOp == kMix) {
        const Texels tex = fetch(argb, g.texel, g.in_a_row);
        write = vandq_u16(pass, tex.opaque());
        value = lanes::blend(tex.r(), tex.g(), tex.b(), alpha, inv_a, dst);
    } else {
        // Copies take the narrowed texels as they are.
        if (kOp == kKeyed) write = vandq_u16(pass, fetch(argb, g.texel, g.in_a_row).opaque());
        value = fetch565(rgb565, g.texel, g.in_a_row);
    }
    vst1q_u16(out, vbslq_u16(write, value, dst));
    if (kDepth) vst1q_u16(depth + g.first, vbslq_u16(pass, dvec, dst_depth));
}

template <bool kDepth, Op kOp>
bool block8(const Block& b) {
    if (b.count < 8 || b.count > 8 * kMaxGroups) return false;
    Group g[kMaxGroups];
    int groups = 0;
    for (int first = 0; first + 8 <= b.count; first += 8) make_group(g[groups++], b, first, 0);
    // The last pixels: from done on where the rows have room for the whole
    // group (its lanes past the row write back what they read); otherwise a
    // group ending at the row's last pixel, drawn after the others, with the
    // lanes they drew off.
    const int done = b.count / 8 * 8;
    if (done < b.count) make_group(g[groups++], b, b.room >= done + 8 ? done : b.count - 8, done);
    const V dvec = vdupq_n_u16(b.z);
    const V alpha = vdupq_n_u16(uint16_t(b.alpha));
    const V inv_a = vdupq_n_u16(uint16_t(255 - b.alpha));
    uint16_t* color = b.color;
    uint16_t* depth = b.depth;
    int64_t tv = b.tv;
    for (int row = 0; row < b.rows; ++row) {
        const size_t start = size_t(tv >> kFrac) * b.tex_w;
        for (int k = 0; k < groups; ++k)
            draw_group<kDepth, kOp>(g[k], b.argb + start, b.rgb565 + start, color, depth, dvec,
                                    alpha, inv_a);
        color += b.color_pitch;
        depth += b.depth_pitch;
        tv += b.dtv;
    }
    return true;
}

// Copying runs of single rows stay scalar, as at the SSE2 level.
constexpr Kernels kNeonSet = {
    {{nullptr, nullptr, blend_row_x8<false>}, {nullptr, nullptr, blend_row_x8<true>}},
    {0, 0, 1},
    {{block8<false, kOpaque>, block8<false, kKeyed>, block8<false, kMix>},
     {block8<true, kOpaque>, block8<true, kKeyed>, block8<true, kMix>}}};
}  // namespace
#endif

const Kernels* neon_kernels() {
#if defined(__ARM_NEON)
    return &kNeonSet;
#else
    return nullptr;
#endif
}

}  // namespace gfx::span
