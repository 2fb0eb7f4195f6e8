/*
 * Checks the matrix and vector helpers against hand-worked values, known mappings and each other,
 * with vectors treated as rows multiplied from the left. The multiplication tests compare whole
 * matrices bit for bit, while the camera, projection and rotation tests allow a small tolerance.
 * Functions that can refuse their input return 1 or 0, and the tests also require that a refusal
 * leaves the output as it was. Aliased arguments get their own checks, since a result written too
 * early would corrupt an input still being read.
 */
#include "math/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

D3DMATRIX filled(float start) {
    D3DMATRIX m;
    for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = start + float(i);
    return m;
}

// Compares bits, not values: 0 and -0 count as different, so this suits results that must be
// reproduced exactly or left unwritten.
bool same(const D3DMATRIX& a, const D3DMATRIX& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void expect_near(const D3DMATRIX& m, const float (&expected)[4][4], float tol = 1e-5f) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(m.m[i][j], expected[i][j], tol) << "element " << i + 1 << j + 1;
}

}  // namespace

TEST(Matrix, MultMayWriteIntoEitherInput) {
    const D3DMATRIX a = filled(1), b = filled(-7);
    D3DMATRIX expected;
    Matrix_Mult(expected, a, b);
    // Row 0 of a is 1, 2, 3, 4 and column 0 of b is -7, -3, 1, 5, so the sum is -7 - 6 + 3 + 20 =
    // 10.
    EXPECT_EQ(expected.m[0][0], 1 * -7 + 2 * -3 + 3 * 1 + 4 * 5.0f);

    D3DMATRIX x = a;
    Matrix_Mult(x, x, b);
    EXPECT_TRUE(same(x, expected));
    D3DMATRIX y = b;
    Matrix_Mult(y, a, y);
    EXPECT_TRUE(same(y, expected));
    D3DMATRIX s = a, s2;
    Matrix_Mult(s2, a, a);
    Matrix_Mult(s, s, s);
    EXPECT_TRUE(same(s, s2));
}

// Each product is rounded before it is added, on every processor: a fused
// multiply-add (one rounding, which 64-bit ARM has and the compiler would use
// unless told not to) leaves the rounding error of x * x here instead of 0.
TEST(Matrix, ProductsAreRoundedBeforeTheyAreSummed) {
    const float x = 1.0f + 0x1p-12f;  // x * x = 1 + 2^-11 + 2^-24, which float cannot hold
    D3DMATRIX a = {}, b = {};
    a.m[0][0] = a.m[0][1] = x;
    b.m[0][0] = x;
    b.m[1][0] = -x;
    D3DMATRIX product;
    Matrix_Mult(product, a, b);
    EXPECT_EQ(product.m[0][0], 0.0f);
}

TEST(Matrix, ViewMatrix) {
    D3DMATRIX m;
    ASSERT_EQ(View_Matrix(m, {0, 0, -10}, {0, 0, 0}, {0, 1, 0}), 1);
    expect_near(m, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}});

    // The game's camera: above the field, screen-up along -z.
    ASSERT_EQ(View_Matrix(m, {0, -25, 0}, {0, 0, 0}, {0, 0, -1}), 1);
    // The camera's right, up and forward axes fill the columns, and the last row holds the eye's
    // negated dot products with them: forward is (0, 1, 0), so -(-25) gives 25.
    expect_near(m, {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 25, 1}});

    // Up along the viewing direction: (0, 1, 0) stands in.
    D3DMATRIX fallback;
    ASSERT_EQ(View_Matrix(fallback, {0, 0, -10}, {0, 0, 0}, {0, 0, 3}), 1);
    expect_near(fallback, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 10, 1}});
    // Looking straight along y with up along y: (0, 0, 1) stands in.
    ASSERT_EQ(View_Matrix(fallback, {0, -25, 0}, {0, 0, 0}, {0, 1, 0}), 1);
    expect_near(fallback, {{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 25, 1}});

    // No direction at all: refused, m untouched.
    D3DMATRIX untouched = filled(3);
    const D3DMATRIX before = untouched;
    EXPECT_EQ(View_Matrix(untouched, {1, 2, 3}, {1, 2, 3}, {0, 0, 1}), 0);
    EXPECT_TRUE(same(untouched, before));
}

TEST(Matrix, ProjectionMatrix) {
    D3DMATRIX m;
    ASSERT_EQ(Projection_Matrix(m, 0.8f, 0.75f, 1.0f, 1000.0f), 1);
    // With half the angle, cot(0.4) = 2.3652 scales y, and 0.75 times that scales x. Depth uses
    // 1000 / 999 = 1.001001, which maps z = 1 to 0 and z = 1000 to 1 after the division by w.
    expect_near(
        m, {{1.7739f, 0, 0, 0}, {0, 2.3652f, 0, 0}, {0, 0, 1.001001f, 1}, {0, 0, -1.001001f, 0}},
        1e-4f);
    EXPECT_EQ(m.m[2][3], 1.0f);

    // Refused are planes that coincide or lie only 0.005 apart, in either order, and a field of
    // view that is zero or nearly so.
    struct Bad {
        float fov, near_plane, far_plane;
    } bad[] = {{0.8f, 5, 5}, {0.8f, 1, 1.005f}, {0.8f, 1.005f, 1}, {0, 1, 1000}, {0.01f, 1, 1000}};
    for (const Bad& b : bad) {
        D3DMATRIX untouched = filled(1);
        const D3DMATRIX before = untouched;
        EXPECT_EQ(Projection_Matrix(untouched, b.fov, 0.75f, b.near_plane, b.far_plane), 0)
            << b.fov << " " << b.near_plane << " " << b.far_plane;
        EXPECT_TRUE(same(untouched, before));
    }
}

TEST(Matrix, TransformPointDividesByWAndRefusesZeroW) {
    D3DMATRIX m;
    Identity_Matrix(m);
    m.m[3][0] = 1;
    m.m[2][3] = 1;  // w = z + 1
    D3DVECTOR out{7, 7, 7};
    ASSERT_EQ(Transform_Point(out, {2, 4, 1}, m), 1);
    // w is 1 + 1 = 2, so x = (2 + 1) / 2, y = 4 / 2 and z = 1 / 2.
    EXPECT_FLOAT_EQ(out.x, 1.5f);
    EXPECT_FLOAT_EQ(out.y, 2.0f);
    EXPECT_FLOAT_EQ(out.z, 0.5f);

    out = {7, 7, 7};
    EXPECT_EQ(Transform_Point(out, {2, 4, -1}, m), 0);  // w = 0
    EXPECT_EQ(out.x, 7);
    EXPECT_EQ(out.y, 7);
    EXPECT_EQ(out.z, 7);
}

TEST(Matrix, RotationsKeepTheirSenses) {
    const float theta = 0.7f;
    D3DVECTOR axis{2, 0, 0};
    D3DMATRIX about_axis, rx;
    Rotation_Axis(about_axis, axis, theta);
    // The angle is negated because Rotation_Axis turns the opposite way to Rotation_X about the
    // same axis.
    Rotation_X(rx, -theta);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(about_axis.m[i][j], rx.m[i][j], 1e-6f);
    EXPECT_FLOAT_EQ(axis.x, 1.0f);  // the caller's axis is normalised

    D3DMATRIX rz;
    Rotation_Z(rz, float(M_PI / 2));
    D3DVECTOR p;
    ASSERT_EQ(Transform_Point(p, {1, 0, 0}, rz), 1);
    EXPECT_NEAR(p.x, 0, 1e-6f);
    EXPECT_NEAR(p.y, 1, 1e-6f);
    D3DMATRIX ry;
    Rotation_Y(ry, float(M_PI / 2));
    ASSERT_EQ(Transform_Point(p, {1, 0, 0}, ry), 1);
    EXPECT_NEAR(p.z, -1, 1e-6f);

    EXPECT_NEAR(Rad_To_Deg(3.14159265), 180.0f, 1e-4f);
}

TEST(Vector, HelpersAllowAliasingAndZeroStaysZero) {
    D3DVECTOR a{1, 2, 3};
    const D3DVECTOR b{4, 5, 6};
    // Writing a.x = -3 before the other components were computed would make y 3 * 4 + 3 * 6 = 30
    // instead of 6.
    Vec_Cross(a, a, b);
    EXPECT_EQ(a.x, 2 * 6 - 3 * 5.0f);
    EXPECT_EQ(a.y, 3 * 4 - 1 * 6.0f);
    EXPECT_EQ(a.z, 1 * 5 - 2 * 4.0f);
    EXPECT_FLOAT_EQ(Vec_Length({3, 4, 12}), 13.0f);

    D3DVECTOR v{0, 3, 4}, out;
    // The source vector is normalised in place as well as copied to out, so callers lose its
    // original length.
    Vec_Normalize(out, v);
    EXPECT_FLOAT_EQ(v.z, 0.8f);
    EXPECT_FLOAT_EQ(out.y, 0.6f);
    D3DVECTOR zero{0, 0, 0};
    Vec_Normalize(out, zero);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}
