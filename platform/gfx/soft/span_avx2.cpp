// The sixteen-lane span kernels for processors with AVX2.
//
// Whole sprite rectangles go through block16 in one call. Its texels come
// from windows instead of gathers: four neighbouring pixels at a step below
// two texels read at most 8 neighbouring texels, so each quarter of a group
// loads 8 texels of its row (one register of argb words, half a register of
// narrowed ones) and picks its four with a permutation. The windows lie
// inside the texture row (they are moved left from its end when they would
// pass it), and the group's pixel lanes work out which texel each reads once
// per rectangle: every row reads the same columns.
//
// Single runs (rows the rectangle path cannot take) blend with hardware
// gathers; their copies stay with the scalar loop at this level: with two
// gathers per sixteen pixels they were slower than it (objects 151 us
// against 113 us a pass on a Zen 4).
//
// This file alone is built with AVX2 enabled, so it includes nothing with
// inline functions of the rest of the program (the linker could keep this
// file's copy of them) and keeps its own helpers file-local.
#include <algorithm>

#include "platform/gfx/soft/span.h"

#if defined(__AVX2__)
#include "platform/gfx/soft/span_lanes.h"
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

// Below this step four pixels read at most 8 neighbouring texels (3 steps
// plus the fraction stay below 7 texels), and sixteen reach less than 2^29.
constexpr int64_t kMaxBlockStep = int64_t(2) << kFrac;
// Blocks up to this many groups wide (256 pixels) are drawn in one call.
constexpr int kMaxGroups = 16;

// Sixteen pixels of a block: lanes 0-7 are the pixels from first[0] on, lanes
// 8-15 those from first[1] on. Mostly the halves lie side by side in one row
// (first[1] = first[0] + 8); in a block narrower than sixteen they overlap;
// and the last pixels of two rows can share one group, a row a half.
struct Group {
    int first[2];
    int window[4];  // where the texels of lanes 4q .. 4q + 3 start in the texture row
    __m256i on;     // the lanes that draw: a lane whose pixel another lane draws is off
    // Which texel of its window each lane reads: as argb words for the lanes
    // of quarters 0 and 2 (pick_a) and of 1 and 3 (pick_b), in the order
    // channel() takes them; and as the bytes of narrowed texels, for the
    // windows of quarters 0 and 2 side by side (bytes_a) and of 1 and 3
    // (bytes_b).
    __m256i pick_a, pick_b, bytes_a, bytes_b;
};

// The group whose halves start at pixels first0 and first1 (first0 + 8 at
// most), where the pixels before done are drawn already; two_rows: the
// halves lie in different rows. Lanes past the row's last pixel are off and
// read its texel.
void make_group(Group& g, const Block& b, int first0, int first1, int done, bool two_rows) {
    g.first[0] = first0;
    g.first[1] = first1;
    const int d = first1 - first0;
    const int last = b.count - 1 - first0;  // the row's last pixel, from first0
    // Texel coordinates from the group's first pixel on: the lanes' offsets
    // (below 16 steps) fit 32 bits.
    const int64_t tu = b.tu + b.dtu * first0;
    const int64_t base = tu >> kFrac;
    int32_t shift[4];  // from base to each quarter's window
    for (int q = 0; q < 4; ++q) {
        const int p = (q < 2 ? 0 : d) + 4 * (q % 2);
        const int64_t t0 = (tu + b.dtu * std::min(p, last)) >> kFrac,
                      t3 = (tu + b.dtu * std::min(p + 3, last)) >> kFrac;
        // The window starts at the quarter's lowest texel, or 8 texels before
        // the row's end (every texel lies in the row and the row has 8 or more).
        const int64_t low = t0 < t3 ? t0 : t3;
        const int64_t start = low < int64_t(b.tex_w) - 8 ? low : int64_t(b.tex_w) - 8;
        g.window[q] = int(start);
        shift[q] = int32_t(base - start);
    }
    const __m256i frac = _mm256_set1_epi32(int32_t(tu & ((int64_t(1) << kFrac) - 1)));
    const __m256i step = _mm256_set1_epi32(int32_t(b.dtu));
    auto pick = [&](int p, int s0, int s1) {
        const __m256i pos = _mm256_min_epi32(
            _mm256_setr_epi32(p, p + 1, p + 2, p + 3, d + p, d + p + 1, d + p + 2, d + p + 3),
            _mm256_set1_epi32(last));
        const __m256i texel =
            _mm256_srai_epi32(_mm256_add_epi32(frac, _mm256_mullo_epi32(pos, step)), kFrac);
        return _mm256_add_epi32(texel, _mm256_setr_epi32(s0, s0, s0, s0, s1, s1, s1, s1));
    };
    g.pick_a = pick(0, shift[0], shift[2]);
    g.pick_b = pick(4, shift[1], shift[3]);
    // Texel k of a window is bytes 2k and 2k + 1; packing puts the quarters in
    // pixel order, the first and third from the windows in bytes_a's
    // register, the second and fourth from bytes_b's.
    auto word_bytes = [](__m256i k) {
        return _mm256_add_epi32(_mm256_mullo_epi32(k, _mm256_set1_epi32(514)),
                                _mm256_set1_epi32(256));
    };
    const __m256i bytes = _mm256_packus_epi32(word_bytes(g.pick_a), word_bytes(g.pick_b));
    const __m256i second = _mm256_setr_epi64x(0, -1, 0, -1);  // bytes 8-15 of each half
    const __m256i none = _mm256_set1_epi8(int8_t(0x80));      // pshufb's zero
    g.bytes_a = _mm256_or_si256(bytes, _mm256_and_si256(second, none));
    g.bytes_b = _mm256_or_si256(bytes, _mm256_andnot_si256(second, none));
    // A lane draws its pixel unless an earlier group or, in one row, the low
    // half does.
    const __m256i pixel =
        _mm256_add_epi16(_mm256_set1_epi16(int16_t(first0)),
                         _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, int16_t(d), int16_t(d + 1),
                                           int16_t(d + 2), int16_t(d + 3), int16_t(d + 4),
                                           int16_t(d + 5), int16_t(d + 6), int16_t(d + 7)));
    const __m256i low_half = _mm256_setr_epi64x(-1, -1, two_rows ? -1 : 0, two_rows ? -1 : 0);
    g.on = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi16(pixel, _mm256_set1_epi16(int16_t(done - 1))),
                         _mm256_cmpgt_epi16(_mm256_set1_epi16(int16_t(b.count)), pixel)),
        _mm256_or_si256(low_half,
                        _mm256_cmpgt_epi16(pixel, _mm256_set1_epi16(int16_t(first0 + 7)))));
}

// One row of a block: its pixels and its texture row.
struct Rows {
    const uint32_t* argb;
    const uint16_t* rgb565;
    uint16_t* color;
    uint16_t* depth;
};

// Sixteen 16-bit values at the group's halves.
inline __m256i load_halves(const uint16_t* low, const uint16_t* high, const Group& g) {
    return _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(high + g.first[1]),
                               reinterpret_cast<const __m128i*>(low + g.first[0]));
}
// The high half first: where the halves overlap, its lanes are off and hold
// what was there before the low half's pixels were drawn.
inline void store_halves(uint16_t* low, uint16_t* high, const Group& g, __m256i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(high + g.first[1]), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(low + g.first[0]), _mm256_castsi256_si128(v));
}

// The group's pixels, the low half's in row lo, the high half's in row hi;
// on: the lanes that may draw.
template <bool kDepth, Op kOp>
[[gnu::always_inline]] inline void draw_group(const Group& g, __m256i on, const Rows& lo,
                                              const Rows& hi, __m256i dvec, uint32_t alpha) {
    const __m256i zero = _mm256_setzero_si256();
    __m256i pass = on;
    __m256i dst_depth = zero;
    if (kDepth) {
        dst_depth = load_halves(lo.depth, hi.depth, g);
        // z <= depth, unsigned: the saturated difference is zero.
        pass = _mm256_and_si256(pass, _mm256_cmpeq_epi16(_mm256_subs_epu16(dvec, dst_depth), zero));
        if (_mm256_testz_si256(pass, pass)) return;
    }
    __m256i write = pass, ta = zero, tb = zero;
    if (kOp != kOpaque) {
        auto window = [](const uint32_t* argb, int start) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(argb + start));
        };
        ta = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(window(lo.argb, g.window[0]), g.pick_a),
                                _mm256_permutevar8x32_epi32(window(hi.argb, g.window[2]), g.pick_a),
                                0xF0);
        tb = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(window(lo.argb, g.window[1]), g.pick_b),
                                _mm256_permutevar8x32_epi32(window(hi.argb, g.window[3]), g.pick_b),
                                0xF0);
        // Texels with any alpha are opaque (colour-keyed images).
        const __m256i clear =
            _mm256_packs_epi32(_mm256_cmpeq_epi32(_mm256_srli_epi32(ta, 24), zero),
                               _mm256_cmpeq_epi32(_mm256_srli_epi32(tb, 24), zero));
        write = _mm256_andnot_si256(clear, pass);
    }
    const __m256i dst = load_halves(lo.color, hi.color, g);
    __m256i value;
    if (kOp == kMix) {
        value =
            lanes::blend(channel(ta, tb, 16), channel(ta, tb, 8), channel(ta, tb, 0), alpha, dst);
    } else {
        // Copies take the narrowed texels as they are.
        auto windows = [&](int q) {
            return _mm256_loadu2_m128i(
                reinterpret_cast<const __m128i*>(hi.rgb565 + g.window[q + 2]),
                reinterpret_cast<const __m128i*>(lo.rgb565 + g.window[q]));
        };
        value = _mm256_or_si256(_mm256_shuffle_epi8(windows(0), g.bytes_a),
                                _mm256_shuffle_epi8(windows(1), g.bytes_b));
    }
    store_halves(lo.color, hi.color, g, _mm256_blendv_epi8(dst, value, write));
    if (kDepth) store_halves(lo.depth, hi.depth, g, _mm256_blendv_epi8(dst_depth, dvec, pass));
}

template <bool kDepth, Op kOp>
bool block16(const Block& b) {
    if (b.dtu >= kMaxBlockStep || b.dtu <= -kMaxBlockStep || b.tex_w < 8 || b.count < 8 ||
        b.count > 16 * kMaxGroups)
        return false;
    Group g[kMaxGroups];
    int groups = 0;
    const int done = b.count / 16 * 16;
    // Eight or fewer pixels past the last whole sixteen: the last eight
    // pixels of two rows make one group (drawn after both rows' other
    // groups, with the lanes they drew off).
    const bool paired = done > 0 && b.count - done <= 8 && done < b.count;
    // The last pixels go from done on where the rows have room for the whole
    // group (its lanes past the row write back what they read). Otherwise the
    // group ends at the row's last pixel and overlaps pixels drawn before;
    // that costs more, as its loads wait for the overlapping stores.
    const bool room = b.room >= done + (paired ? 8 : 16);
    for (int first = 0; first < done; first += 16)
        make_group(g[groups++], b, first, first + 8, 0, false);
    if (paired) {
        const int first = room ? done : b.count - 8;
        make_group(g[groups], b, first, first, done, true);
    } else if (done == 0) {
        // Narrower than sixteen: without room the halves overlap, the high
        // half draws only the pixels past the low one.
        make_group(g[groups++], b, 0, room ? 8 : b.count - 8, 0, false);
    } else if (done < b.count) {
        // Without room, a group ending at the row's last pixel, drawn after
        // the others, with the lanes they drew off.
        const int first = room ? done : b.count - 16;
        make_group(g[groups++], b, first, first + 8, done, false);
    }
    const __m256i dvec = _mm256_set1_epi16(int16_t(b.z));
    Rows at{nullptr, nullptr, b.color, b.depth};
    int64_t tv = b.tv;
    // The row at, then the next.
    auto next = [&b, &at, &tv]() {
        const size_t start = size_t(tv >> kFrac) * b.tex_w;
        at.argb = b.argb + start;
        at.rgb565 = b.rgb565 + start;
        const Rows row = at;
        at.color += b.color_pitch;
        at.depth += b.depth_pitch;
        tv += b.dtv;
        return row;
    };
    if (!paired) {
        for (int row = 0; row < b.rows; ++row) {
            const Rows r = next();
            for (int k = 0; k < groups; ++k)
                draw_group<kDepth, kOp>(g[k], g[k].on, r, r, dvec, b.alpha);
        }
        return true;
    }
    const Group& last = g[groups];
    for (int row = 0; row + 1 < b.rows; row += 2) {
        const Rows r0 = next(), r1 = next();
        for (int k = 0; k < groups; ++k)
            draw_group<kDepth, kOp>(g[k], g[k].on, r0, r0, dvec, b.alpha);
        for (int k = 0; k < groups; ++k)
            draw_group<kDepth, kOp>(g[k], g[k].on, r1, r1, dvec, b.alpha);
        draw_group<kDepth, kOp>(last, last.on, r0, r1, dvec, b.alpha);
    }
    if (b.rows % 2 != 0) {
        // The last row alone: the high half reads and writes back the same
        // pixels of this row, its lanes off.
        const Rows r = next();
        for (int k = 0; k < groups; ++k)
            draw_group<kDepth, kOp>(g[k], g[k].on, r, r, dvec, b.alpha);
        draw_group<kDepth, kOp>(last, _mm256_and_si256(last.on, _mm256_setr_epi64x(-1, -1, 0, 0)),
                                r, r, dvec, b.alpha);
    }
    return true;
}

constexpr Kernels kSet = {
    {{nullptr, nullptr, blend_row16<false>}, {nullptr, nullptr, blend_row16<true>}},
    {0, 0, 1},
    {{block16<false, kOpaque>, block16<false, kKeyed>, block16<false, kMix>},
     {block16<true, kOpaque>, block16<true, kKeyed>, block16<true, kMix>}}};

}  // namespace

const Kernels* avx2_kernels() { return &kSet; }
#else
const Kernels* avx2_kernels() { return nullptr; }
#endif

}  // namespace gfx::span
