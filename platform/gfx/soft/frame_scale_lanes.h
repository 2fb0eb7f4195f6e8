// The scaler's inner loops, one set per kind of vector unit: the smooth
// filter's two and the plain fit's column pick. The loops are written once
// below over each unit's register operations; the SSE2, AVX2, AVX-512 and
// NEON sets are each made in a file of its own built for them. Each gives exactly what
// the scaler's plain loops give.
//
// The data, as the scaler lays it out:
// - channels: one source row, four 16-bit channels a pixel (blue, green, red,
//   zero), with zero pixels after it for the pairs that reach past its end;
// - first[x]: the first source pixel picture column x averages;
// - weights: the column's taps in pairs, for column x and pair k the eight
//   values at ((x / 2) * pairs + k) * 16 + (x % 2) * 8: the pair's two
//   weights, once per channel;
// - a filtered row: four 16-bit channels a picture pixel, each in 1/256ths
//   less 32768;
// - rows, row_weights: a picture row's filtered rows and their weights in
//   pairs (an odd last row repeated at weight zero); add is 32768 times the
//   sum of the weights plus the rounding;
// - the pick: a widened source row (eight spare pixels after it) and each
//   picture column's source column, where within each group of the set's
//   pick_group columns the last comes less than pick_group after the first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx::scale::lanes {

// Filters a source row across into picture columns 0 .. width - 1, as many as
// it does in whole groups, and answers how many.
using Across = uint32_t (*)(const int16_t* channels, const uint32_t* first, const int16_t* weights,
                            uint32_t pairs, uint32_t width, int16_t* out);
// Filters picture pixels 0 .. width - 1 of one row down, as many as it does in
// whole groups, and answers how many.
using Down = uint32_t (*)(const int16_t* const* rows, const int16_t* row_weights, uint32_t pairs,
                          int32_t add, uint32_t width, uint32_t* out);

// Picks picture columns 0 .. width - 1 from a widened source row, as many as
// it does in whole groups, and answers how many.
using Pick = uint32_t (*)(const uint32_t* wide, const uint32_t* columns, uint32_t width,
                          uint32_t* out);

struct Set {
    Across across;
    Down down;
    Pick pick;  // null where the vector unit has no cheap way to pick
    uint32_t pick_group;
};

// The loops, written once for every register width. Each vector unit's file
// gives its operations as a type O, in the manner of the blend's Ops in
// span_lanes.h, and makes its set with make_set<O>:
// - V, the register, and kColumns, the picture columns one register filters
//   across: one per 128-bit lane;
// - load, store (unaligned), zero, set1 (32-bit lanes), add (32-bit), madd
//   (pmaddwd), unpacklo, unpackhi (16-bit), shift_bytes8 (each 128-bit lane
//   right by eight bytes), sra<kBits> (32-bit), packs (32 to 16 bits,
//   signed), packus (16 to 8 bits, unsigned);
// - in_order: after packing two registers lane by lane, their 64-bit pieces
//   in order (nothing to do for one lane);
// - columns(from, k): the kColumns columns' source pixels of pair k, the
//   eight 16-bit values from from[i] + 8 * k in lane i;
// - weights(w, pairs, k): their weights of pair k, where w is the first
//   column's (column x's are at ((x / 2) * pairs) * 16 + (x % 2) * 8);
// - kPicks, and where it is true sub (32-bit) and permute (32-bit lanes of a
//   register picked by index): the plain fit's pick, one register of columns
//   at a time.
// Internal linkage: every file gets its own copy, built for its vector unit.
namespace {

// Columns x .. x + kColumns - 1 across, one per 128-bit lane: pairs of
// neighbouring source pixels, their channels interleaved (b0 b1 g0 g1 r0 r1
// 0 0), times their weights, summed and rounded to 1/256ths less 32768.
// kPairs is the number of pairs, or 0 when it is only known at run time.
template <class O, uint32_t kPairs>
inline typename O::V across_lanes(const int16_t* const* from, const int16_t* weights,
                                  uint32_t pairs) {
    using V = typename O::V;
    const uint32_t n = kPairs != 0 ? kPairs : pairs;
    V sum = O::zero();
    for (uint32_t k = 0; k < n; ++k) {
        const V two = O::columns(from, k);
        const V mixed = O::unpacklo(two, O::shift_bytes8(two));
        sum = O::add(sum, O::madd(mixed, O::weights(weights, pairs, k)));
    }
    // (sum + 8) / 16 - 32768 in one shift.
    return O::template sra<4>(O::add(sum, O::set1(8 - 32768 * 16)));
}

// Two registers of columns at a time, packed into one.
template <class O, uint32_t kPairs>
uint32_t across_columns(const int16_t* channels, const uint32_t* first, const int16_t* weights,
                        uint32_t pairs, uint32_t width, int16_t* out) {
    constexpr uint32_t kStep = 2 * O::kColumns;
    // The second register's first column: the odd column of the same weights
    // for one column a register, else kColumns / 2 runs of weights further.
    const size_t next = O::kColumns == 1 ? 8 : size_t(O::kColumns / 2) * pairs * 16;
    uint32_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        const int16_t* w = weights + size_t(x / 2) * pairs * 16;
        // Unrolled, so that the pointers stay in registers.
        const int16_t* from[kStep];
#pragma GCC unroll 8
        for (uint32_t i = 0; i < kStep; ++i) from[i] = channels + size_t(first[x + i]) * 4;
        const auto a = across_lanes<O, kPairs>(from, w, pairs);
        const auto b = across_lanes<O, kPairs>(from + O::kColumns, w + next, pairs);
        O::store(out + 4 * x, O::in_order(O::packs(a, b)));
    }
    return x;
}

// Four registers of 32-bit channels (four per pixel) of one picture row at a
// time.
template <class O, uint32_t kPairs>
uint32_t down_columns(const int16_t* const* rows, const int16_t* weights, uint32_t pairs,
                      int32_t add, uint32_t width, uint32_t* out) {
    using V = typename O::V;
    constexpr uint32_t kStep = 4 * O::kColumns;  // pixels
    const uint32_t n = kPairs != 0 ? kPairs : pairs;
    const V offset = O::set1(add);
    uint32_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        // Per 128-bit lane: s0 and s1 the pixels of the first register, even and
        // odd; s2 and s3 those of the second.
        V s0 = offset, s1 = offset, s2 = offset, s3 = offset;
        for (uint32_t k = 0; k < 2 * n; k += 2) {
            const V w =
                O::set1(int32_t(uint16_t(weights[k]) | (uint32_t(uint16_t(weights[k + 1])) << 16)));
            const int16_t* a = rows[k] + 4 * x;
            const int16_t* b = rows[k + 1] + 4 * x;
            const V a0 = O::load(a), b0 = O::load(b);
            const V a1 = O::load(a + 2 * kStep), b1 = O::load(b + 2 * kStep);
            s0 = O::add(s0, O::madd(O::unpacklo(a0, b0), w));
            s1 = O::add(s1, O::madd(O::unpackhi(a0, b0), w));
            s2 = O::add(s2, O::madd(O::unpacklo(a1, b1), w));
            s3 = O::add(s3, O::madd(O::unpackhi(a1, b1), w));
        }
        const V pixels = O::packus(O::packs(O::template sra<20>(s0), O::template sra<20>(s1)),
                                   O::packs(O::template sra<20>(s2), O::template sra<20>(s3)));
        O::store(out + x, O::in_order(pixels));
    }
    return x;
}

// A register of picture columns at a time: they come from as many
// neighbouring source pixels, loaded at once and put in place by one
// permutation.
template <class O>
uint32_t pick_columns(const uint32_t* wide, const uint32_t* columns, uint32_t width,
                      uint32_t* out) {
    constexpr uint32_t kStep = 4 * O::kColumns;
    uint32_t x = 0;
    for (; x + kStep <= width; x += kStep) {
        const uint32_t base = columns[x];
        const auto at = O::sub(O::load(columns + x), O::set1(int32_t(base)));
        O::store(out + x, O::permute(O::load(wide + base), at));
    }
    return x;
}

// The set from the loops for one pair, two pairs and any number of pairs:
// one and two pairs are what the usual screens need.
template <class O>
constexpr Set make_set() {
    Pick pick = nullptr;
    uint32_t pick_group = 0;
    if constexpr (O::kPicks) {
        pick = pick_columns<O>;
        pick_group = 4 * O::kColumns;
    }
    return {[](const int16_t* channels, const uint32_t* first, const int16_t* weights,
               uint32_t pairs, uint32_t width, int16_t* out) {
                switch (pairs) {
                    case 1: return across_columns<O, 1>(channels, first, weights, 1, width, out);
                    case 2: return across_columns<O, 2>(channels, first, weights, 2, width, out);
                    default:
                        return across_columns<O, 0>(channels, first, weights, pairs, width, out);
                }
            },
            [](const int16_t* const* rows, const int16_t* row_weights, uint32_t pairs, int32_t add,
               uint32_t width, uint32_t* out) {
                return pairs == 1 ? down_columns<O, 1>(rows, row_weights, 1, add, width, out)
                                  : down_columns<O, 0>(rows, row_weights, pairs, add, width, out);
            },
            pick, pick_group};
}
}  // namespace

// Null in builds that cannot make the set.
const Set* sse2();
const Set* avx2();
const Set* avx512();
const Set* neon();

}  // namespace gfx::scale::lanes
