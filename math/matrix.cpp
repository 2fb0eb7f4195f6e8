/*
 * Supplies the arithmetic for camera, rotation and projection matrices and keeps no state between
 * calls. The vector helpers work out their result in a local before writing it, which lets
 * View_Matrix pass the same vector as input and output. Angles are in radians and go through trig.
 * The functions that return an int make their checks before they write the output.
 */
#include "math/matrix.h"

#include <cmath>

#include "math/trig.h"

namespace {
constexpr float kEpsilon = 0.000001f;  // shorter vectors count as zero in View_Matrix
}

float Vec_Dot(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

D3DVECTOR& Vec_Cross(D3DVECTOR& out, const D3DVECTOR& a, const D3DVECTOR& b) {
    const D3DVECTOR r{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    out = r;
    return out;
}

// Squares in double: a component of 1e20 squares to 1e40, which a float cannot hold.
float Vec_Length(const D3DVECTOR& v) {
    const double x = v.x, y = v.y, z = v.z;
    return float(std::sqrt(x * x + y * y + z * z));
}

D3DVECTOR& Vec_Sub(D3DVECTOR& out, const D3DVECTOR& a, const D3DVECTOR& b) {
    const D3DVECTOR r{a.x - b.x, a.y - b.y, a.z - b.z};
    out = r;
    return out;
}

// A zero s is not caught here; View_Matrix tests each length against kEpsilon before dividing by
// it.
D3DVECTOR& Vec_Div(D3DVECTOR& out, const D3DVECTOR& v, const float& s) {
    const D3DVECTOR r{v.x / s, v.y / s, v.z / s};
    out = r;
    return out;
}

D3DVECTOR& Vec_Scale(D3DVECTOR& out, const D3DVECTOR& v, const float& s) {
    const D3DVECTOR r{v.x * s, v.y * s, v.z * s};
    out = r;
    return out;
}

D3DVECTOR& Vec_Normalize(D3DVECTOR& out, D3DVECTOR& v) {
    const float l = Vec_Length(v);
    // Dividing a zero vector by its length would fill it with NaN.
    if (l > 0.0f) {
        v.x /= l;
        v.y /= l;
        v.z /= l;
    }
    out = v;
    return out;
}

float Cos_f(float angle) { return float(trig::cos(double(angle))); }
float Sin_f(float angle) { return float(trig::sin(double(angle))); }

// The divisor is pi / 180, so 1.5707963 gives about 90.
float Rad_To_Deg(double x) { return float(x / 0.017453292); }

void Identity_Matrix(D3DMATRIX& m) {
    m = D3DMATRIX{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
}

// With row vectors, a takes effect first and b second.
void Matrix_Mult(D3DMATRIX& out, const D3DMATRIX& a, const D3DMATRIX& b) {
    out = gfx::multiply(a, b);
}

// A positive angle turns y towards z: at pi/2, (0, 1, 0) becomes (0, 0, 1).
void Rotation_X(D3DMATRIX& m, float angle) {
    Identity_Matrix(m);
    const float c = Cos_f(angle), s = Sin_f(angle);
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
}

// A positive angle turns z towards x, hence the minus sign in the first row.
void Rotation_Y(D3DMATRIX& m, float angle) {
    Identity_Matrix(m);
    const float c = Cos_f(angle), s = Sin_f(angle);
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
}

// A positive angle turns x towards y.
void Rotation_Z(D3DMATRIX& m, float angle) {
    Identity_Matrix(m);
    const float c = Cos_f(angle), s = Sin_f(angle);
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
}

void Rotation_Axis(D3DMATRIX& m, D3DVECTOR& axis, float angle) {
    const float c = Cos_f(angle), s = Sin_f(angle);
    D3DVECTOR n;
    // The axis must not be zero: it would stay zero, and the terms below would leave only c on the
    // diagonal.
    Vec_Normalize(n, axis);
    const float x = n.x, y = n.y, z = n.z;
    Identity_Matrix(m);
    m.m[0][0] = x * x * (1 - c) + c;
    // For the axis (0, 0, 1) this is -s where Rotation_Z has +s, so the same angle turns the
    // opposite way.
    m.m[0][1] = x * y * (1 - c) - z * s;
    m.m[0][2] = x * z * (1 - c) + y * s;
    m.m[1][0] = y * x * (1 - c) + z * s;
    m.m[1][1] = y * y * (1 - c) + c;
    m.m[1][2] = y * z * (1 - c) - x * s;
    m.m[2][0] = z * x * (1 - c) - y * s;
    m.m[2][1] = z * y * (1 - c) + x * s;
    m.m[2][2] = z * z * (1 - c) + c;
}

int Transform_Point(D3DVECTOR& out, const D3DVECTOR& p, const D3DMATRIX& m) {
    const float x = p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0];
    const float y = p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1];
    const float z = p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2];
    const float w = p.x * m.m[0][3] + p.y * m.m[1][3] + p.z * m.m[2][3] + m.m[3][3];
    // With a matrix from Projection_Matrix, w is the depth z, so a point level with the eye is
    // refused here.
    if (std::fabs(w) < 0.00001f) return 0;
    out = D3DVECTOR{x / w, y / w, z / w};
    return 1;
}

int View_Matrix(D3DMATRIX& m, const D3DVECTOR& eye, const D3DVECTOR& target, const D3DVECTOR& up) {
    D3DVECTOR view;
    Vec_Sub(view, target, eye);
    float l = Vec_Length(view);
    if (l < kEpsilon) return 0;
    Vec_Div(view, view, l);

    // The up vector with its part along the viewing direction removed; when
    // nothing is left, y and then z serve as up.
    D3DVECTOR u, along;
    // For view (0, 0, 1) and up (0, 1, 1) the dot product is 1, which leaves u = (0, 1, 0).
    Vec_Sub(u, up, Vec_Scale(along, view, Vec_Dot(up, view)));
    l = Vec_Length(u);
    if (l < kEpsilon) {
        // The dot product of the y axis with view is just view.y. Looking straight along y leaves
        // nothing here either, and z takes over.
        Vec_Sub(u, D3DVECTOR{0, 1, 0}, Vec_Scale(along, view, view.y));
        l = Vec_Length(u);
        if (l < kEpsilon) {
            Vec_Sub(u, D3DVECTOR{0, 0, 1}, Vec_Scale(along, view, view.z));
            l = Vec_Length(u);
            if (l < kEpsilon) return 0;
        }
    }
    Vec_Div(u, u, l);

    D3DVECTOR right;
    // Needs no normalising, as u and view are perpendicular unit vectors. For u = y and view = z
    // it gives x.
    Vec_Cross(right, u, view);

    Identity_Matrix(m);
    m.m[0][0] = right.x;
    m.m[1][0] = right.y;
    m.m[2][0] = right.z;
    m.m[0][1] = u.x;
    m.m[1][1] = u.y;
    m.m[2][1] = u.z;
    m.m[0][2] = view.x;
    m.m[1][2] = view.y;
    m.m[2][2] = view.z;
    // The last row moves the eye to the origin: with the eye at (0, 0, -5) looking along z, the
    // world origin lands at depth 5.
    m.m[3][0] = -Vec_Dot(eye, right);
    m.m[3][1] = -Vec_Dot(eye, u);
    m.m[3][2] = -Vec_Dot(eye, view);
    return 1;
}

int Projection_Matrix(D3DMATRIX& m, float fov, float aspect, float near_plane, float far_plane) {
    if (std::fabs(far_plane - near_plane) < 0.01f) return 0;
    // The sine of the half angle is the divisor below.
    if (std::fabs(Sin_f(fov / 2)) < 0.01f) return 0;
    const float c = Cos_f(fov / 2), s = Sin_f(fov / 2);
    const float w = aspect * c / s;
    const float h = c / s;
    // Maps the near plane to depth 0 and the far plane to 1. For planes 1 and 101, q is 1.01: z =
    // 1 gives 1.01 - 1.01 = 0, and z = 101 gives 101, divided by w = 101.
    const float q = far_plane / (far_plane - near_plane);
    m = D3DMATRIX{};
    m.m[0][0] = w;
    m.m[1][1] = h;
    m.m[2][2] = q;
    // Copies z into w for the perspective divide.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -q * near_plane;
    return 1;
}
