// The span kernels for processors with AVX-512 (F, BW, VL). This file alone
// is built with AVX-512 enabled; see span_avx2.cpp for what it may include.
//
// No gathers: the texels a group of sixteen pixels reads lie within 32 texels
// of the row when the step is below two texels a pixel (every sprite of the
// game), so the group loads that window into two registers and picks its
// texels with one permutation. Masked loads and stores keep every access
// inside the run's texels and pixels, so the last group needs no room.
#include "platform/gfx/soft/span.h"

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__)
// GCC 12's AVX-512 shifts and narrowings start from a deliberately undefined
// register, which its own warning then reports.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "platform/gfx/soft/span_lanes.h"
#endif

namespace gfx::span {

#if defined(__AVX512F__) && defined(__AVX512BW__) && defined(__AVX512VL__)
namespace {

// Sixteen pixels at this step or less reach at most 31 texels beyond their
// first (15 * 2 - 1 plus the fraction).
constexpr int64_t kMaxStep = int64_t(2) << kFrac;

// What a group of sixteen pixels reads: the window of texels from the lowest
// its active lanes read to the highest (at most 32) and where each lane's
// texel lies in it. It depends only on the group's texel coordinates, so a
// block works it out once for all its rows.
struct Group {
    __mmask16 on;      // the active lanes
    __mmask16 lo, hi;  // the window's texels in the first and second sixteen
    int64_t low;       // the window's first texel
    __m256i idx16;     // each lane's texel in the window
    __m512i words;     // its argb words: (green, blue) in lane i, (alpha, red) in i + 16
};

// off holds lane * dtu.
template <Op kOp>
inline Group make_group(int64_t tu, int64_t dtu, __m512i off, int active) {
    Group g;
    g.on = __mmask16((1u << active) - 1);
    const int64_t first = tu >> kFrac;
    const int64_t last = (tu + dtu * (active - 1)) >> kFrac;
    g.low = first < last ? first : last;
    const int n = int((first < last ? last : first) - g.low + 1);
    g.lo = __mmask16(n >= 16 ? 0xFFFF : (1u << n) - 1);
    g.hi = __mmask16(n > 16 ? (1u << (n - 16)) - 1 : 0);
    const __m512i f = _mm512_set1_epi32(int32_t(tu & ((int64_t(1) << kFrac) - 1)));
    const __m512i idx = _mm512_add_epi32(_mm512_srai_epi32(_mm512_add_epi32(f, off), kFrac),
                                         _mm512_set1_epi32(int32_t(first - g.low)));
    g.idx16 = _mm512_cvtepi32_epi16(idx);
    // The argb window as 16-bit words: texel k is word 2k (green, blue) and
    // word 2k + 1 (alpha, red). One permutation fetches both words of the
    // sixteen texels.
    if (kOp != kOpaque) {
        const __m256i word = _mm256_add_epi16(g.idx16, g.idx16);
        g.words = _mm512_inserti64x4(_mm512_castsi256_si512(word),
                                     _mm256_add_epi16(word, _mm256_set1_epi16(1)), 1);
    } else {
        g.words = _mm512_setzero_si512();
    }
    return g;
}

// The texels of a group from the texture row: the argb words (green, blue)
// in the low half and (alpha, red) in the high half, or the narrowed texels.
inline __m512i group_words(const Group& g, const uint32_t* argb) {
    const uint32_t* const window = argb + g.low;
    return _mm512_permutex2var_epi16(
        _mm512_maskz_loadu_epi32(g.lo, window), g.words,
        g.hi ? _mm512_maskz_loadu_epi32(g.hi, window + 16) : _mm512_setzero_si512());
}
inline __m256i group_narrowed(const Group& g, const uint16_t* rgb565) {
    const uint16_t* const window = rgb565 + g.low;
    return _mm256_permutex2var_epi16(
        _mm256_maskz_loadu_epi16(g.lo, window), g.idx16,
        g.hi ? _mm256_maskz_loadu_epi16(g.hi, window + 16) : _mm256_setzero_si256());
}

// The masked lane operations drawing needs besides the blend's, for a group
// (sixteen pixels in half a register) and for a pair of groups (32 in a
// whole one).
struct Half : lanes::Ops256 {
    using M = __mmask16;
    static V load(M m, const uint16_t* from) { return _mm256_maskz_loadu_epi16(m, from); }
    static void store(uint16_t* to, M m, V v) { _mm256_mask_storeu_epi16(to, m, v); }
    static M at_most(M m, V a, V b) { return _mm256_mask_cmple_epu16_mask(m, a, b); }
    static M any(V a, V b) { return _mm256_test_epi16_mask(a, b); }
    static V high_bytes(V a) { return _mm256_srli_epi16(a, 8); }
};
struct Whole : lanes::Ops512 {
    using M = __mmask32;
    static V load(M m, const uint16_t* from) { return _mm512_maskz_loadu_epi16(m, from); }
    static void store(uint16_t* to, M m, V v) { _mm512_mask_storeu_epi16(to, m, v); }
    static M at_most(M m, V a, V b) { return _mm512_mask_cmple_epu16_mask(m, a, b); }
    static M any(V a, V b) { return _mm512_test_epi16_mask(a, b); }
    static V high_bytes(V a) { return _mm512_srli_epi16(a, 8); }
};

// The pixels of the lanes on, a group's or a pair's: texels(gb, ar) fetches
// their argb words, (green, blue) and (alpha, red), narrowed() their
// narrowed texels. dvec holds z in every lane.
template <bool kDepth, Op kOp, class O, class Texels, class Narrowed>
inline void draw_lanes(typename O::M on, Texels texels, Narrowed narrowed, uint16_t* color,
                       uint16_t* depth, typename O::V dvec, uint32_t alpha) {
    using V = typename O::V;
    using M = typename O::M;
    M pass = on;
    if (kDepth) {
        // z <= depth, unsigned.
        pass = O::at_most(on, dvec, O::load(on, depth));
        if (pass == 0) return;
    }
    V gb = O::set1(0), ar = gb;
    if (kOp != kOpaque) texels(gb, ar);
    M write = pass;
    // Texels with any alpha are opaque (colour-keyed images).
    if (kOp != kOpaque) write &= O::any(ar, O::set1(0xFF00));
    V value;
    if (kOp == kMix) {
        const V m255 = O::set1(0xFF);
        value = lanes::blend(O::and_(ar, m255), O::high_bytes(gb), O::and_(gb, m255), alpha,
                             O::load(write, color));
    } else {
        // Copies take the narrowed texels as they are.
        value = narrowed();
    }
    O::store(color, write, value);
    if (kDepth) O::store(depth, pass, dvec);
}

// The group's pixels from the texture row argb / rgb565.
template <bool kDepth, Op kOp>
inline void draw_group(const Group& g, const uint32_t* argb, const uint16_t* rgb565,
                       uint16_t* color, uint16_t* depth, __m256i dvec, uint32_t alpha) {
    draw_lanes<kDepth, kOp, Half>(
        g.on,
        [&](__m256i& gb, __m256i& ar) {
            const __m512i t = group_words(g, argb);
            gb = _mm512_castsi512_si256(t);
            ar = _mm512_extracti64x4_epi64(t, 1);
        },
        [&] { return group_narrowed(g, rgb565); }, color, depth, dvec, alpha);
}

// Two neighbouring groups (32 pixels) in one register: each fetches its
// texels as draw_group does, then the depth test, the blend and the writes
// run once for both.
template <bool kDepth, Op kOp>
inline void draw_pair(const Group& g0, const Group& g1, const uint32_t* argb,
                      const uint16_t* rgb565, uint16_t* color, uint16_t* depth, __m512i dvec,
                      uint32_t alpha) {
    draw_lanes<kDepth, kOp, Whole>(
        __mmask32(g0.on) | (__mmask32(g1.on) << 16),
        [&](__m512i& gb, __m512i& ar) {
            const __m512i t0 = group_words(g0, argb), t1 = group_words(g1, argb);
            gb = _mm512_shuffle_i64x2(t0, t1, 0x44);  // the low halves of both
            ar = _mm512_shuffle_i64x2(t0, t1, 0xEE);  // the high halves
        },
        [&] {
            return _mm512_inserti64x4(_mm512_castsi256_si512(group_narrowed(g0, rgb565)),
                                      group_narrowed(g1, rgb565), 1);
        },
        color, depth, dvec, alpha);
}

inline __m512i lane_offsets(int64_t dtu) {
    return _mm512_mullo_epi32(
        _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
        _mm512_set1_epi32(int32_t(dtu)));
}

template <bool kDepth, Op kOp>
int row16(const Row& r) {
    if (r.dtu >= kMaxStep || r.dtu <= -kMaxStep) return 0;
    const int count = r.count;
    const __m256i dvec = _mm256_set1_epi16(int16_t(r.z));
    const __m512i off = lane_offsets(r.dtu);
    int64_t tu = r.tu;
    for (int i = 0; i < count; i += 16, tu += r.dtu * 16) {
        const int left = count - i;
        const Group g = make_group<kOp>(tu, r.dtu, off, left < 16 ? left : 16);
        draw_group<kDepth, kOp>(g, r.argb, r.rgb565, r.color + i, r.depth + i, dvec, r.alpha);
    }
    return count;
}

// Blocks up to this many groups wide (256 pixels) are drawn in one call:
// the groups are worked out once, then every row only loads, picks and
// writes.
constexpr int kMaxGroups = 16;

template <bool kDepth, Op kOp>
bool block16(const Block& b) {
    if (b.dtu >= kMaxStep || b.dtu <= -kMaxStep) return false;
    const int groups = (b.count + 15) / 16;
    if (groups > kMaxGroups) return false;
    Group g[kMaxGroups];
    const __m512i off = lane_offsets(b.dtu);
    int64_t tu = b.tu;
    for (int k = 0; k < groups; ++k, tu += b.dtu * 16) {
        const int left = b.count - 16 * k;
        g[k] = make_group<kOp>(tu, b.dtu, off, left < 16 ? left : 16);
    }
    const __m256i dvec = _mm256_set1_epi16(int16_t(b.z));
    const __m512i dvec32 = _mm512_set1_epi16(int16_t(b.z));
    uint16_t* color = b.color;
    uint16_t* depth = b.depth;
    int64_t tv = b.tv;
    for (int row = 0; row < b.rows; ++row) {
        const size_t start = size_t(tv >> kFrac) * b.tex_w;
        int k = 0;
        for (; k + 1 < groups; k += 2)
            draw_pair<kDepth, kOp>(g[k], g[k + 1], b.argb + start, b.rgb565 + start, color + 16 * k,
                                   depth + 16 * k, dvec32, b.alpha);
        if (k < groups)
            draw_group<kDepth, kOp>(g[k], b.argb + start, b.rgb565 + start, color + 16 * k,
                                    depth + 16 * k, dvec, b.alpha);
        color += b.color_pitch;
        depth += b.depth_pitch;
        tv += b.dtv;
    }
    return true;
}

// Copies of fewer than sixteen pixels (the shots: 7.5 on average) are cheaper
// in the scalar loop: 162-170 us a pass against 186 us.
constexpr Kernels kSet = {{{row16<false, kOpaque>, row16<false, kKeyed>, row16<false, kMix>},
                           {row16<true, kOpaque>, row16<true, kKeyed>, row16<true, kMix>}},
                          {16, 16, 1},
                          {{block16<false, kOpaque>, block16<false, kKeyed>, block16<false, kMix>},
                           {block16<true, kOpaque>, block16<true, kKeyed>, block16<true, kMix>}}};

}  // namespace

const Kernels* avx512_kernels() { return &kSet; }
#else
const Kernels* avx512_kernels() { return nullptr; }
#endif

}  // namespace gfx::span
