// The vector and matrix of the graphics interface, which the game's own
// matrix helpers (math/matrix.h) work on too.
#pragma once

#include <cstring>

namespace gfx {

struct Vec3 {
    float x, y, z;
};

// Row-vector matrix: p' = p * M, translation in the fourth row.
struct Mat4 {
    float m[4][4];
};

// a x b: every element is summed over k = 0..3 in that order, starting from
// zero. A row of the result is worked on as one vector of four floats, with
// the same sums lane by lane.
inline Mat4 multiply(const Mat4& a, const Mat4& b) {
    typedef float Row __attribute__((vector_size(16)));
    Row rows_b[4];
    std::memcpy(rows_b, b.m, sizeof rows_b);
    Mat4 r;
    for (int i = 0; i < 4; ++i) {
        Row s = {0.0f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 4; ++k) s += a.m[i][k] * rows_b[k];
        std::memcpy(r.m[i], &s, sizeof s);
    }
    return r;
}

}  // namespace gfx
