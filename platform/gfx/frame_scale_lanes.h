// The scaler's inner loops, one set per kind of vector unit: the smooth
// filter's two and the plain fit's column pick; the AVX2 and AVX-512 sets are
// each in a file of its own built for them. Each gives exactly what the scaler's plain loops give.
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

// Each vector unit's file makes its set from its loops for one pair, two
// pairs and any number of pairs (kPairs 0), given as Loops::across<kPairs> and
// Loops::down<kPairs>: one and two pairs are what the usual screens need.
// Internal linkage: every file gets its own copy, built for its vector unit.
namespace {
template <class Loops>
constexpr Set make_set(Pick pick, uint32_t pick_group) {
    return {
        [](const int16_t* channels, const uint32_t* first, const int16_t* weights, uint32_t pairs,
           uint32_t width, int16_t* out) {
            switch (pairs) {
                case 1: return Loops::template across<1>(channels, first, weights, 1, width, out);
                case 2: return Loops::template across<2>(channels, first, weights, 2, width, out);
                default:
                    return Loops::template across<0>(channels, first, weights, pairs, width, out);
            }
        },
        [](const int16_t* const* rows, const int16_t* row_weights, uint32_t pairs, int32_t add,
           uint32_t width, uint32_t* out) {
            return pairs == 1 ? Loops::template down<1>(rows, row_weights, 1, add, width, out)
                              : Loops::template down<0>(rows, row_weights, pairs, add, width, out);
        },
        pick, pick_group};
}
}  // namespace

// Null in builds that cannot make the set.
const Set* sse2();
const Set* avx2();
const Set* avx512();

}  // namespace gfx::scale::lanes
