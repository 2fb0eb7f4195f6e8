// The eight-lane span kernel for SSE2, which every x86-64 processor has (and
// the browser build's wasm SIMD when it is built with -msse2), so this file
// needs no flags of its own.
#include "platform/gfx/pixel.h"
#include "platform/gfx/soft/span.h"

#if defined(__SSE2__)  // not in the browser's build without wasm SIMD
#include "platform/gfx/soft/span_lanes.h"
#endif

namespace gfx::span {

#if defined(__SSE2__)
namespace {

// Eight pixels of a blended run at a time. A last group of kMinMasked to
// seven pixels is drawn through a lane mask when the row has room for eight
// pixels there (the lanes past the run write back what they read).
template <bool kDepth>
int blend_row_x8(const Row& r) {
    const uint32_t* const argb = r.argb;
    uint16_t* const color = r.color;
    uint16_t* const depth = r.depth;
    const int count = r.count;
    const int64_t dtu = r.dtu;
    int64_t tu = r.tu;
    const __m128i zero = _mm_setzero_si128();
    const __m128i dvec = _mm_set1_epi16(int16_t(r.z));
    const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    constexpr int kMinMasked = 5;
    int i = 0;
    for (; i < count && i + 8 <= r.room; i += 8) {
        const int left = count - i;
        if (left < kMinMasked) break;  // a few pixels: cheaper one by one
        uint32_t tx[8];
        int64_t t = tu;
        tx[0] = uint32_t(t >> kFrac), t += dtu;
        tx[1] = uint32_t(t >> kFrac), t += dtu;
        tx[2] = uint32_t(t >> kFrac), t += dtu;
        tx[3] = uint32_t(t >> kFrac), t += dtu;
        tx[4] = uint32_t(t >> kFrac), t += dtu;
        tx[5] = uint32_t(t >> kFrac), t += dtu;
        tx[6] = uint32_t(t >> kFrac), t += dtu;
        tx[7] = uint32_t(t >> kFrac), t += dtu;
        tu = t;
        // Lanes past the run read the first texel instead of one outside.
        if (left < 8)
            for (int k = left; k < 8; ++k) tx[k] = tx[0];
        __m128i pass = _mm_cmplt_epi16(lane, _mm_set1_epi16(int16_t(left < 8 ? left : 8)));
        __m128i dst_depth = zero;
        if (kDepth) {
            dst_depth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i));
            // d <= depth, unsigned: the saturated difference is zero.
            pass = _mm_and_si128(pass, _mm_cmpeq_epi16(_mm_subs_epu16(dvec, dst_depth), zero));
            if (_mm_movemask_epi8(pass) == 0) continue;
        }
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color + i));
        const __m128i t0 =
            _mm_setr_epi32(int(argb[tx[0]]), int(argb[tx[1]]), int(argb[tx[2]]), int(argb[tx[3]]));
        const __m128i t1 =
            _mm_setr_epi32(int(argb[tx[4]]), int(argb[tx[5]]), int(argb[tx[6]]), int(argb[tx[7]]));
        // Texels with any alpha are opaque (colour-keyed images).
        const __m128i clear = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_srli_epi32(t0, 24), zero),
                                              _mm_cmpeq_epi32(_mm_srli_epi32(t1, 24), zero));
        const __m128i write = _mm_andnot_si128(clear, pass);
        const __m128i out = _mm_or_si128(_mm_and_si128(write, pixel::blend8(t0, t1, r.alpha, dst)),
                                         _mm_andnot_si128(write, dst));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(color + i), out);
        if (kDepth) {
            const __m128i nd =
                _mm_or_si128(_mm_and_si128(pass, dvec), _mm_andnot_si128(pass, dst_depth));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + i), nd);
        }
    }
    return i < count ? i : count;
}

// Whole rectangles in one call: which texel column each lane reads is the
// same in every row, so it is worked out once per rectangle, and every row
// only fetches, tests and writes. Rectangles up to this many groups of eight
// (256 pixels) wide.
constexpr int kMaxGroups = 32;

struct Group {
    int first;         // the pixel of lane 0
    int32_t texel[8];  // the texel column each lane reads
    __m128i on;        // the lanes that draw: a lane whose pixel an earlier group drew is off
};

void make_group(Group& g, const Block& b, int first, int done) {
    g.first = first;
    alignas(16) int16_t on[8];
    // Lanes past the row's last pixel are off and read its texel.
    for (int j = 0; j < 8; ++j) {
        const int pixel = first + j < b.count ? first + j : b.count - 1;
        g.texel[j] = int32_t((b.tu + b.dtu * pixel) >> kFrac);
        on[j] = int16_t(first + j >= done && first + j < b.count ? -1 : 0);
    }
    g.on = _mm_load_si128(reinterpret_cast<const __m128i*>(on));
}

// One 8-bit channel of eight texels, t0 holding pixels 0-3 and t1 4-7.
inline __m128i channel(__m128i t0, __m128i t1, int shift) {
    const __m128i m255 = _mm_set1_epi32(0xFF);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(t0, shift), m255),
                           _mm_and_si128(_mm_srli_epi32(t1, shift), m255));
}

// The group's pixels of one row, from the texture row argb / rgb565; alpha
// and inv_a: the constant alpha and 255 less it in every lane.
template <bool kDepth, Op kOp>
[[gnu::always_inline]] inline void draw_group(const Group& g, const uint32_t* argb,
                                              const uint16_t* rgb565, uint16_t* color,
                                              uint16_t* depth, __m128i dvec, __m128i alpha,
                                              __m128i inv_a) {
    const __m128i zero = _mm_setzero_si128();
    __m128i pass = g.on;
    __m128i dst_depth = zero;
    if (kDepth) {
        dst_depth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + g.first));
        // z <= depth, unsigned: the saturated difference is zero.
        pass = _mm_and_si128(pass, _mm_cmpeq_epi16(_mm_subs_epu16(dvec, dst_depth), zero));
        if (_mm_movemask_epi8(pass) == 0) return;
    }
    const int32_t* const t = g.texel;
    __m128i write = pass, t0 = zero, t1 = zero;
    if (kOp != kOpaque) {
        t0 = _mm_setr_epi32(int(argb[t[0]]), int(argb[t[1]]), int(argb[t[2]]), int(argb[t[3]]));
        t1 = _mm_setr_epi32(int(argb[t[4]]), int(argb[t[5]]), int(argb[t[6]]), int(argb[t[7]]));
        // Texels with any alpha are opaque (colour-keyed images).
        const __m128i clear = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_srli_epi32(t0, 24), zero),
                                              _mm_cmpeq_epi32(_mm_srli_epi32(t1, 24), zero));
        write = _mm_andnot_si128(clear, pass);
    }
    __m128i* const out = reinterpret_cast<__m128i*>(color + g.first);
    const __m128i dst = _mm_loadu_si128(out);
    __m128i value;
    if (kOp == kMix) {
        value = lanes::blend(channel(t0, t1, 16), channel(t0, t1, 8), channel(t0, t1, 0), alpha,
                             inv_a, dst);
    } else {
        // Copies take the narrowed texels as they are.
        value = _mm_setr_epi16(int16_t(rgb565[t[0]]), int16_t(rgb565[t[1]]), int16_t(rgb565[t[2]]),
                               int16_t(rgb565[t[3]]), int16_t(rgb565[t[4]]), int16_t(rgb565[t[5]]),
                               int16_t(rgb565[t[6]]), int16_t(rgb565[t[7]]));
    }
    _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(write, value), _mm_andnot_si128(write, dst)));
    if (kDepth)
        _mm_storeu_si128(
            reinterpret_cast<__m128i*>(depth + g.first),
            _mm_or_si128(_mm_and_si128(pass, dvec), _mm_andnot_si128(pass, dst_depth)));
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
    // lanes they drew off. That costs more, as its loads wait for the
    // overlapping stores.
    const int done = b.count / 8 * 8;
    if (done < b.count) make_group(g[groups++], b, b.room >= done + 8 ? done : b.count - 8, done);
    const __m128i dvec = _mm_set1_epi16(int16_t(b.z));
    const __m128i alpha = _mm_set1_epi16(int16_t(b.alpha));
    const __m128i inv_a = _mm_set1_epi16(int16_t(255 - b.alpha));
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

// Copying runs of single rows stay scalar at this level: eight lanes gain
// nothing there.
constexpr Kernels kSse2Set = {
    {{nullptr, nullptr, blend_row_x8<false>}, {nullptr, nullptr, blend_row_x8<true>}},
    {0, 0, 1},
    {{block8<false, kOpaque>, block8<false, kKeyed>, block8<false, kMix>},
     {block8<true, kOpaque>, block8<true, kKeyed>, block8<true, kMix>}}};
}  // namespace
#endif

const Kernels* sse2_kernels() {
#if defined(__SSE2__)
    return &kSse2Set;
#else
    return nullptr;
#endif
}

}  // namespace gfx::span
