// The set-up of a triangle: its corners snapped to the sub-pixel grid, its
// edge equations, the planes of its depth and texture coordinates, and the
// fixed-point values its walk starts from.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/gfx/soft/raster.h"

namespace gfx::raster {

constexpr int kSubBits = 8;  // sub-pixel precision of snapped vertices
constexpr int64_t kSub = int64_t(1) << kSubBits;
// Far beyond the guard band of the largest surface, and small enough that the
// edge functions stay well inside 64 bits.
constexpr double kMaxScreen = 1.0e6;

// A pixel centre exactly on a texel boundary takes the texel beyond it, as
// floor(u * width) does in exact arithmetic: the walk's start value carries
// this bias, more than the rounded steps can lose across a 1024 x 768 screen
// (one step rounds by at most half a unit, 1 + (1024 + 768) / 2 units in all)
// and far less than any real device's sub-texel precision. Without it the
// centre of the screen, where the game's coordinates are round numbers, lost
// the texel to its neighbour below.
constexpr double kTexelTieBias = 1024.0;  // 2^-14 texel

inline int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

inline int64_t ceil_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if ((a % b != 0) && (a > 0)) ++q;
    return q;
}

// std::floor without the library call (baseline x86-64 has no rounding
// instruction): below 2^52 the conversion toward zero is exact, one less for
// a negative fraction; larger values, infinities and NaN are their own floor.
// The sign is the argument's, so -0.0 stays -0.0 as with std::floor.
inline double floor_of(double v) {
    if (!(std::fabs(v) < 4503599627370496.0)) return v;  // 2^52
    const double t = double(int64_t(v));
    return std::copysign(t > v ? t - 1.0 : t, v);
}

// std::llround without the library call, for |v| < 2^52: the fraction
// v - trunc(v) is exact there, so halves round away from zero as llround does.
inline int64_t round_half_away(double v) {
    const int64_t t = int64_t(v);
    const double frac = v - double(t);
    return t + (frac >= 0.5) - (frac <= -0.5);
}

// A triangle's corners on screen, snapped to the sub-pixel grid, with their
// depth and 1/w; order holds the corners clockwise on screen.
struct ScreenTriangle {
    int64_t X[3], Y[3];   // in 1/kSub pixels
    double sx[3], sy[3];  // the snapped corners in pixels
    double zq[3], iw[3];
    int order[3];
    int64_t area;  // twice the area in kSub^2 units, > 0 once ordered

    // False when a corner lies beyond any screen (NaN, infinities from a
    // broken matrix): such a triangle is not drawn.
    bool snap(const Vertex* const in[3], const Viewport& vp) {
        for (int i = 0; i < 3; ++i)
            if (!snap_corner(i, *in[i], vp)) return false;
        wind();
        return true;
    }
    // Snaps corner i; false when it lies beyond any screen.
    bool snap_corner(int i, const Vertex& v, const Viewport& vp) {
        const double w = v.w;
        iw[i] = 1.0 / w;
        const double px = vp.x + (v.x * iw[i] + 1.0) * 0.5 * vp.width;
        const double py = vp.y + (1.0 - v.y * iw[i]) * 0.5 * vp.height;
        if (!(std::fabs(px) < kMaxScreen) || !(std::fabs(py) < kMaxScreen)) return false;
        X[i] = round_half_away(px * kSub);  // |px| < kMaxScreen
        Y[i] = round_half_away(py * kSub);
        sx[i] = double(X[i]) / kSub;
        sy[i] = double(Y[i]) / kSub;
        zq[i] = vp.min_z + v.z * iw[i] * (vp.max_z - vp.min_z);
        return true;
    }
    // Corner i is corner j of another triangle, already snapped.
    void copy_corner(int i, const ScreenTriangle& from, int j) {
        X[i] = from.X[j], Y[i] = from.Y[j];
        sx[i] = from.sx[j], sy[i] = from.sy[j];
        zq[i] = from.zq[j], iw[i] = from.iw[j];
    }
    // The winding on screen (y down) once the corners are in: positive area
    // runs clockwise.
    void wind() {
        area = (X[1] - X[0]) * (Y[2] - Y[0]) - (X[2] - X[0]) * (Y[1] - Y[0]);
        order[0] = 0, order[1] = 1, order[2] = 2;
    }
    // Culls by the screen winding; otherwise puts the corners clockwise.
    bool face(uint32_t cull_mode) {
        if (area == 0) return false;
        if (cull_mode == kCullCcw && area < 0) return false;
        if (cull_mode == kCullCw && area > 0) return false;
        if (area < 0) {
            std::swap(order[1], order[2]);
            area = -area;
        }
        return true;
    }
};

// An edge equation at integer pixel centres, in units of kSub^2: the value at
// pixel (px, py) is a*px + b*py + c. Inside is >= 0 after the fill-rule bias,
// which keeps pixels exactly on a right or bottom edge out.
struct Edge {
    int64_t a, b, c;

    // The edge from corner p to corner q of a clockwise triangle.
    static Edge through(int64_t xp, int64_t yp, int64_t xq, int64_t yq) {
        const int64_t ex = xq - xp, ey = yq - yp;
        const bool top_left = (ey < 0) || (ey == 0 && ex > 0);
        return Edge{-ey * kSub, ex * kSub, ey * xp - ex * yp - (top_left ? 0 : 1)};
    }
};

// Builds the plane of a per-corner value over the screen from the snapped
// corners, with the first corner of the clockwise order as its origin.
struct PlaneSetup {
    const ScreenTriangle& t;
    int i0, i1, i2;
    double fx1, fy1, fx2, fy2, inv_area;

    explicit PlaneSetup(const ScreenTriangle& tri)
        : t(tri), i0(tri.order[0]), i1(tri.order[1]), i2(tri.order[2]) {
        fx1 = t.sx[i1] - t.sx[i0], fy1 = t.sy[i1] - t.sy[i0];
        fx2 = t.sx[i2] - t.sx[i0], fy2 = t.sy[i2] - t.sy[i0];
        inv_area = 1.0 / (fx1 * fy2 - fx2 * fy1);
    }
    Plane operator()(const double* val) const {
        const double d1 = val[i1] - val[i0], d2 = val[i2] - val[i0];
        Plane p;
        p.dx = (d1 * fy2 - d2 * fy1) * inv_area;
        p.dy = (d2 * fx1 - d1 * fx2) * inv_area;
        p.c = val[i0] - p.dx * t.sx[i0] - p.dy * t.sy[i0];
        return p;
    }
};

// The values a triangle's walk starts from, before they are made fixed
// point: depth, u and v at the pixel (cx, cy) and their steps along a row
// and down a column, each as the double that fixed_value or fixed_step turns
// into the walk's integer.
struct Attributes {
    double z, zx, zy, u, ux, uy, v, vx, vy;

    // Equal doubles give equal fixed-point values (+0 and -0 alike; NaN
    // equals nothing, which only ever declines).
    bool operator==(const Attributes& o) const {
        return z == o.z && zx == o.zx && zy == o.zy && u == o.u && ux == o.ux && uy == o.uy &&
               v == o.v && vx == o.vx && vy == o.vy;
    }
    void to_fixed(Walk& w) const {
        w.z = fixed_value(z);
        w.zx = fixed_step(zx);
        w.zy = fixed_step(zy);
        w.u = fixed_value(u);
        w.ux = fixed_step(ux);
        w.uy = fixed_step(uy);
        w.v = fixed_value(v);
        w.vx = fixed_step(vx);
        w.vy = fixed_step(vy);
    }
};

// Whether a triangle's texture coordinates need perspective correction.
inline bool needs_perspective(const Vertex* const in[3], const Shade& shade) {
    const double w_ref = in[0]->w;
    return shade.texture != nullptr && (std::fabs(in[1]->w - w_ref) > 1e-6 * std::fabs(w_ref) ||
                                        std::fabs(in[2]->w - w_ref) > 1e-6 * std::fabs(w_ref));
}

// The attributes of a triangle without perspective correction at the pixel
// (cx, cy), from the planes through its corners.
inline Attributes affine_attributes(const Vertex* const in[3], const ScreenTriangle& t,
                                    const Shade& shade, bool textured, double cx, double cy) {
    const PlaneSetup plane(t);
    const Plane pz = plane(t.zq);
    const double zscale = 65535.0 * kOne;
    Attributes a;
    a.z = pz.at(cx, cy) * zscale + 0.5 * kOne;  // rounded to the nearest step
    a.zx = pz.dx * zscale;
    a.zy = pz.dy * zscale;
    a.u = a.ux = a.uy = a.v = a.vx = a.vy = 0.0;
    if (textured) {
        double u[3], v[3];
        for (int i = 0; i < 3; ++i) {
            u[i] = double(in[i]->u) * shade.tex_w;
            v[i] = double(in[i]->v) * shade.tex_h;
        }
        const Plane pu = plane(u), pv = plane(v);
        a.u = floor_of(pu.at(cx, cy) * kOne) + kTexelTieBias;
        a.ux = pu.dx * kOne;
        a.uy = pu.dy * kOne;
        a.v = floor_of(pv.at(cx, cy) * kOne) + kTexelTieBias;
        a.vx = pv.dx * kOne;
        a.vy = pv.dy * kOne;
    }
    return a;
}

// An unclipped triangle ready to draw: its snapped corners and its row walk.
struct TriangleSetup {
    ScreenTriangle t;
    Walk w;
    bool perspective = false;
};

}  // namespace gfx::raster
