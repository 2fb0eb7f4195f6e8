// The software rasterizer: fixed-function transform and lighting as the game
// uses it, clipping, and the triangle and point rasterization into the R5G6B5
// back buffer and the 16-bit depth buffer.
//
// Rules the picture follows:
// - p' = p * World * View * Projection; triangles are clipped against the
//   near plane (z >= 0), the far plane (z <= w) and a guard band (|x|, |y|
//   up to 2w, half a screen beyond each edge) before the divide; points
//   outside the view volume, or on its near plane, are dropped.
// - Screen x = (x/w + 1)/2 * W, y = (1 - y/w)/2 * H, depth = z/w.
// - Vertices are snapped to 1/256 pixel. Pixel centres sit at integer
//   coordinates: pixel (x, y) is drawn when the point (x, y) lies inside the
//   triangle; a centre exactly on an edge belongs to the triangle only for a
//   top or left edge, so triangles sharing an edge never leave a gap and never
//   both draw a pixel. Attributes are taken at the same integer centres.
// - Culling looks at the winding on screen: kCullCcw removes triangles that
//   run counter-clockwise as seen on the screen, kCullCw clockwise ones.
// - Texture coordinates are interpolated perspective-correctly; sampling is
//   point sampling with wrap: texel = floor(u * width) mod width.
// - A point lights the pixel nearest its position: (floor(x + 0.5),
//   floor(y + 0.5)).
// - The depth test is less-or-equal; with z enabled every drawn pixel writes
//   its depth, transparent texels too; with z disabled there is neither test
//   nor write.
// - Vertex colour: with lighting on (and no lights) emissive + material
//   ambient x ambient light, clamped, alpha the material's diffuse alpha;
//   with lighting off opaque white. Stage 0 multiplies the texel by it; alpha
//   is the texel's (select) or texel x vertex alpha (modulate). Without a
//   texture the vertex colour and alpha are used.
// - Blending and narrowing to R5G6B5 round to nearest (see pixel.h).
#include "platform/gfx/soft/raster.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/gfx/faults.h"
#include "platform/gfx/pixel.h"
#include "platform/gfx/soft/device.h"
#include "platform/gfx/soft/span.h"
#include "platform/memory.h"

namespace gfx {

namespace raster {
struct TriangleSetup;
class Pipeline;
}  // namespace raster

using namespace raster;

namespace {

constexpr int kSubBits = 8;  // sub-pixel precision of snapped vertices
constexpr int64_t kSub = int64_t(1) << kSubBits;
constexpr float kGuardBand = 2.0f;  // clip x and y to +-2w (beyond the screen)
constexpr float kMinW = 1e-5f;
constexpr uint32_t kMaxPrimitives = 1u << 20;
// Far beyond the guard band of the largest surface, and small enough that the
// edge functions stay well inside 64 bits.
constexpr double kMaxScreen = 1.0e6;

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if ((a % b != 0) && (a < 0)) --q;
    return q;
}

int64_t ceil_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    if ((a % b != 0) && (a > 0)) ++q;
    return q;
}

uint32_t to_byte(float c) {
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    return uint32_t(c * 255.0f + 0.5f);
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

}  // namespace

// The transform, lighting and rasterization of one draw call, working on the
// device's state and buffers: each triangle is drawn as it comes, over the
// whole viewport.
class raster::Pipeline {
public:
    explicit Pipeline(SoftDevice& device) : dev(device), cull_mode_(device.state_.cull_mode) {}
    // Quads this pipeline counted as drawn as one rectangle.
    uint64_t rectangles() const { return rectangles_; }
    // Brings World x View x Projection up to date after a transform changed.
    void update_transform();
    // The per-draw colour, texture and blend set-up from the device state.
    Shade make_shade() const;
    // Clips a clip-space triangle and rasterizes what is left.
    void draw_triangle(const Vertex* in, const Shade& shade);
    // Draws two triangles in turn; when they are the halves of a rectangle on
    // the screen, as one rectangle. repeats[i] is the corner of the first
    // triangle that corner i of the second repeats exactly, or -1.
    void draw_triangle_pair(const Vertex* in, const int* repeats, const Shade& shade);
    void draw_point(const Vertex& v, const Shade& shade);
    void raster_triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Shade& shade);

private:
    // The snapped corners and the row walk of an unclipped triangle; false
    // when it draws nothing.
    bool set_up(const Vertex& a, const Vertex& b, const Vertex& c, const Shade& shade,
                raster::TriangleSetup& out) const;
    // Draws an unclipped pair of triangles as one rectangle when that gives
    // the same pixels; false (nothing drawn) otherwise.
    bool draw_as_rectangle(const Vertex* in, const int* repeats, const Shade& shade);
    // The back buffer and the depth buffer.
    Target target() const {
        return Target{dev.back_buffer_->pixels(), dev.depth_.get(),
                      dev.back_buffer_->pitch_pixels(), dev.width_};
    }
    SoftDevice& dev;
    uint64_t rectangles_ = 0;
    uint32_t cull_mode_;
};

using raster::Pipeline;

void Pipeline::update_transform() {
    if (!dev.transform_dirty_) return;
    dev.world_view_projection_ =
        multiply(multiply(dev.state_.world, dev.state_.view), dev.state_.projection);
    dev.transform_dirty_ = false;
}

Shade Pipeline::make_shade() const {
    Shade s;
    s.spans = dev.spans_;
    if (dev.state_.lighting) {
        // No lights are ever enabled: emissive plus material ambient times the
        // ambient light, alpha from the material's diffuse alpha.
        const Material& m = dev.state_.material;
        const float ar = float((dev.state_.ambient >> 16) & 0xFF) / 255.0f;
        const float ag = float((dev.state_.ambient >> 8) & 0xFF) / 255.0f;
        const float ab = float(dev.state_.ambient & 0xFF) / 255.0f;
        s.r = to_byte(m.emissive.r + m.ambient.r * ar);
        s.g = to_byte(m.emissive.g + m.ambient.g * ag);
        s.b = to_byte(m.emissive.b + m.ambient.b * ab);
        s.a = to_byte(m.diffuse.a);
    }

    const SoftTexture* t = dev.texture_;
    auto source = [t](uint32_t op) {
        switch (op) {
            case kTopSelectArg1: return t ? kSrcTexture : kSrcDiffuse;
            case kTopModulate: return t ? kSrcModulate : kSrcDiffuse;
            default: return kSrcDiffuse;  // disable, select arg 2 (diffuse)
        }
    };
    if (dev.state_.color_op == kTopDisable) {
        s.color = s.alpha = kSrcDiffuse;
    } else {
        s.color = source(dev.state_.color_op);
        s.alpha = source(dev.state_.alpha_op);
    }
    if (s.color != kSrcDiffuse || s.alpha != kSrcDiffuse) {
        s.texture = t;
        s.tex_w = t->width();
        s.tex_h = t->height();
        s.argb = t->argb();
        s.rgb565 = t->rgb565();
    }

    s.blend = dev.state_.alpha_blend != 0 &&
              !(dev.state_.src_blend == kBlendOne && dev.state_.dest_blend == kBlendZero);
    s.src_blend = dev.state_.src_blend;
    s.dest_blend = dev.state_.dest_blend;
    s.depth = dev.state_.z_enable != kZFalse;

    const bool white = s.r == 255 && s.g == 255 && s.b == 255;
    const bool plain_colour = s.color == kSrcTexture || (s.color == kSrcModulate && white);
    const bool standard_blend =
        !s.blend || (s.src_blend == kBlendSrcAlpha && s.dest_blend == kBlendInvSrcAlpha);
    if (s.texture && t->binary_alpha() && plain_colour && standard_blend &&
        s.alpha != kSrcDiffuse) {
        s.sprite = true;
        s.sprite_alpha = s.alpha == kSrcModulate ? s.a : 255;
    }
    return s;
}

namespace {

// A pixel centre exactly on a texel boundary takes the texel beyond it, as
// floor(u * width) does in exact arithmetic: the walk's start value carries
// this bias, more than the rounded steps can lose across a 1024 x 768 screen
// (one step rounds by at most half a unit, 1 + (1024 + 768) / 2 units in all)
// and far less than any real device's sub-texel precision. Without it the
// centre of the screen, where the game's coordinates are round numbers, lost
// the texel to its neighbour below.
constexpr double kTexelTieBias = 1024.0;  // 2^-14 texel

// ---- Triangle set-up: snapped corners, edge equations, attribute planes ----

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

// The rows and the per-row column bounds of a walk from the three edges;
// false when no row is left.
bool bound_walk(const Edge (&e)[3], int64_t row0, int64_t row1, Walk& w) {
    // An edge parallel to the rows bounds the rows: b*py + c >= 0.
    w.first_row = row0;
    w.last_row = row1;
    for (const Edge& ed : e) {
        if (ed.a != 0) continue;
        if (ed.b > 0)
            w.first_row = std::max(w.first_row, ceil_div(-ed.c, ed.b));
        else if (ed.b < 0)
            w.last_row = std::min(w.last_row, floor_div(ed.c, -ed.b));
        else if (ed.c < 0)
            return false;
    }
    if (w.first_row > w.last_row) return false;
    // Every other edge bounds each row from one side: a > 0 from the left at
    // ceil(-r / a), a < 0 from the right at floor(r / -a), where r = b*py + c
    // is the edge at column 0. The bound is stepped from row to row as a
    // quotient and remainder, so a row costs no division.
    w.nbounds = 0;
    for (const Edge& ed : e) {
        if (ed.a == 0) continue;
        const int64_t r0 = ed.b * w.first_row + ed.c;
        Walk::Bound& bd = w.bounds[w.nbounds++];
        bd.left = ed.a > 0;
        bd.div = bd.left ? ed.a : -ed.a;
        const int64_t n = bd.left ? -r0 + bd.div - 1 : r0;
        const int64_t dn = bd.left ? -ed.b : ed.b;
        bd.q = floor_div(n, bd.div);
        bd.rem = n - bd.q * bd.div;
        bd.dq = floor_div(dn, bd.div);
        bd.drem = dn - bd.dq * bd.div;
    }
    return true;
}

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
bool needs_perspective(const Vertex* const in[3], const Shade& shade) {
    const double w_ref = in[0]->w;
    return shade.texture != nullptr && (std::fabs(in[1]->w - w_ref) > 1e-6 * std::fabs(w_ref) ||
                                        std::fabs(in[2]->w - w_ref) > 1e-6 * std::fabs(w_ref));
}

// The attributes of a triangle without perspective correction at the pixel
// (cx, cy), from the planes through its corners.
Attributes affine_attributes(const Vertex* const in[3], const ScreenTriangle& t, const Shade& shade,
                             bool textured, double cx, double cy) {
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

// The attribute planes of a triangle and their fixed-point values at the
// pixel its walk starts from, (w.col0, w.first_row); true when its texture
// coordinates need perspective correction.
bool fixed_attributes(const Vertex* const in[3], const ScreenTriangle& t, const Shade& shade,
                      Walk& w) {
    const double cx = double(w.col0), cy = double(w.first_row);
    if (!needs_perspective(in, shade)) {
        affine_attributes(in, t, shade, shade.texture != nullptr, cx, cy).to_fixed(w);
        w.puw = w.pvw = w.piw = Plane{};
        return false;
    }
    // Depth as without perspective; u/w, v/w and 1/w as planes, u and v
    // worked out per pixel.
    affine_attributes(in, t, shade, false, cx, cy).to_fixed(w);
    const PlaneSetup plane(t);
    double uw[3], vw[3];
    for (int i = 0; i < 3; ++i) {
        uw[i] = double(in[i]->u) * t.iw[i];
        vw[i] = double(in[i]->v) * t.iw[i];
    }
    w.puw = plane(uw);
    w.pvw = plane(vw);
    w.piw = plane(t.iw);
    return true;
}

// The pixels of a rectangle on the screen: columns c0..c1, rows r0..r1.
struct Rectangle {
    int64_t c0, c1, r0, r1;
};

// Whether two snapped triangles are the halves of a rectangle with sides
// along the rows and columns, one on each side of a diagonal; r gets the
// rectangle's pixels under the fill rule, limited to the viewport.
bool halves_of_rectangle(const ScreenTriangle& a, const ScreenTriangle& b, const Viewport& vp,
                         Rectangle& r) {
    int64_t x0 = a.X[0], x1 = x0, y0 = a.Y[0], y1 = y0;
    for (const ScreenTriangle* t : {&a, &b})
        for (int i = 0; i < 3; ++i) {
            x0 = std::min(x0, t->X[i]), x1 = std::max(x1, t->X[i]);
            y0 = std::min(y0, t->Y[i]), y1 = std::max(y1, t->Y[i]);
        }
    // Corners as two bits: right, bottom. Each triangle holds three different
    // corners of the rectangle (its area is not zero). When they share
    // exactly the two of one diagonal, each has one of the other two.
    int mask_a = 0, mask_b = 0;
    for (const ScreenTriangle* t : {&a, &b})
        for (int i = 0; i < 3; ++i) {
            const int64_t x = t->X[i], y = t->Y[i];
            if ((x != x0 && x != x1) || (y != y0 && y != y1)) return false;
            (t == &a ? mask_a : mask_b) |= 1 << ((x == x1) + 2 * (y == y1));
        }
    const int shared = mask_a & mask_b;
    if (shared != (1 | 8) && shared != (2 | 4)) return false;
    // Pixel centres from the left and top sides on, short of the right and
    // bottom sides.
    r.c0 = std::max<int64_t>(vp.x, ceil_div(x0, kSub));
    r.r0 = std::max<int64_t>(vp.y, ceil_div(y0, kSub));
    r.c1 = std::min<int64_t>(int64_t(vp.x) + vp.width - 1, ceil_div(x1, kSub) - 1);
    r.r1 = std::min<int64_t>(int64_t(vp.y) + vp.height - 1, ceil_div(y1, kSub) - 1);
    return true;
}

}  // namespace

// An unclipped triangle ready to draw: its snapped corners and its row walk.
struct raster::TriangleSetup {
    ScreenTriangle t;
    Walk w;
    bool perspective = false;
};

using raster::TriangleSetup;

bool Pipeline::set_up(const Vertex& v0, const Vertex& v1, const Vertex& v2, const Shade& shade,
                      TriangleSetup& out) const {
    const Vertex* const in[3] = {&v0, &v1, &v2};
    ScreenTriangle& t = out.t;
    if (!t.snap(in, dev.viewport_) || !t.face(cull_mode_)) return false;
    const int* const idx = t.order;
    Edge e[3];
    for (int k = 0; k < 3; ++k) {
        const int p = idx[k], q = idx[(k + 1) % 3];
        e[k] = Edge::through(t.X[p], t.Y[p], t.X[q], t.Y[q]);
    }

    // Bounding rows and columns, limited to the viewport.
    const int64_t min_x = std::min({t.X[0], t.X[1], t.X[2]});
    const int64_t max_x = std::max({t.X[0], t.X[1], t.X[2]});
    const int64_t min_y = std::min({t.Y[0], t.Y[1], t.Y[2]});
    const int64_t max_y = std::max({t.Y[0], t.Y[1], t.Y[2]});
    const int64_t vx0 = dev.viewport_.x, vy0 = dev.viewport_.y;
    const int64_t vx1 = int64_t(dev.viewport_.x) + dev.viewport_.width - 1;
    const int64_t vy1 = int64_t(dev.viewport_.y) + dev.viewport_.height - 1;
    const int64_t col0 = std::max(vx0, ceil_div(min_x, kSub));
    const int64_t col1 = std::min(vx1, floor_div(max_x, kSub));
    const int64_t row0 = std::max(vy0, ceil_div(min_y, kSub));
    const int64_t row1 = std::min(vy1, floor_div(max_y, kSub));
    if (col0 > col1 || row0 > row1) return false;

    // The row walk, with attributes in fixed point from the first pixel
    // centre of the bounding box.
    Walk& w = out.w;
    if (!bound_walk(e, row0, row1, w)) return false;
    w.col0 = col0;
    w.col1 = col1;
    w.to = target();
    out.perspective = fixed_attributes(in, t, shade, w);
    return true;
}

void Pipeline::raster_triangle(const Vertex& v0, const Vertex& v1, const Vertex& v2,
                               const Shade& shade) {
    TriangleSetup s;
    if (set_up(v0, v1, v2, shade, s))
        choose_walk(shade, s.perspective, s.w.zx == 0, s.w.vx == 0)(s.w, shade);
}

namespace {

// A vertex's distance to the clip planes: near, far, the guard band and w > 0.
constexpr int kPlanes = 7;
[[gnu::always_inline]] inline float clip_distance(const Vertex& v, int plane) {
    switch (plane) {
        case 0: return v.z;        // near
        case 1: return v.w - v.z;  // far
        case 2: return kGuardBand * v.w - v.x;
        case 3: return kGuardBand * v.w + v.x;
        case 4: return kGuardBand * v.w - v.y;
        case 5: return kGuardBand * v.w + v.y;
        default: return v.w - kMinW;
    }
}

// The clip planes a vertex lies outside of, one bit each (NaN counts as
// outside), without a branch.
inline uint32_t outcode(const Vertex& v) {
    uint32_t code = 0;
#pragma GCC unroll 7
    for (int p = 0; p < kPlanes; ++p) code |= uint32_t(!(clip_distance(v, p) >= 0.0f)) << p;
    return code;
}

}  // namespace

void Pipeline::draw_triangle_pair(const Vertex* in, const int* repeats, const Shade& shade) {
    if (draw_as_rectangle(in, repeats, shade)) return;
    draw_triangle(in, shade);
    draw_triangle(in + 3, shade);
}

// Why one rectangle draws what the two triangles draw: halves_of_rectangle
// makes sure that the six snapped corners are the four corners of a rectangle
// with sides along the rows and columns, and the triangles its halves on the
// two sides of one diagonal. Each side of the rectangle is an edge of one
// triangle, with the fill rule a rectangle has there (left and top sides in,
// right and bottom sides out); the diagonal is an edge of both, run in
// opposite directions, so a pixel centre on it belongs to exactly one (the
// triangle that runs it upwards). An end of the diagonal is either the
// rectangle's top-left corner, which is in, or lies on a right or bottom
// side of that triangle, which keeps it out; so neither triangle draws beyond
// the rectangle: every pixel of the rectangle is drawn once, by one
// triangle, and no other pixel.
// Each triangle spans all the rectangle's rows and columns, and its top side,
// if it has one, starts no later than its bounding box: so its walk starts
// at the rectangle's first pixel (c0, r0), with the values fixed_attributes
// gives there. When these and the steps are the same for both, every pixel
// gets the value its triangle gives it: the start value plus whole steps, in
// integers. They are compared as the doubles they are made from: equal
// doubles give equal integers, and a pair whose doubles differ is drawn as
// two triangles even where the integers would have agreed. The triangles share no pixel, so the
// order of the writes does not change the result either.
bool Pipeline::draw_as_rectangle(const Vertex* in, const int* repeats, const Shade& shade) {
    for (int i = 0; i < 6; ++i)
        if ((i < 3 || repeats[i - 3] < 0) && outcode(in[i]) != 0)
            return false;  // clipped: each on its own
    const Vertex* const corners_a[3] = {&in[0], &in[1], &in[2]};
    const Vertex* const corners_b[3] = {&in[3], &in[4], &in[5]};
    ScreenTriangle a, b;
    if (!a.snap(corners_a, dev.viewport_) || !a.face(cull_mode_)) return false;
    // The corners both triangles have are snapped once.
    for (int i = 0; i < 3; ++i) {
        if (repeats[i] >= 0)
            b.copy_corner(i, a, repeats[i]);
        else if (!b.snap_corner(i, in[3 + i], dev.viewport_))
            return false;
    }
    b.wind();
    if (!b.face(cull_mode_)) return false;
    Rectangle r;
    if (!halves_of_rectangle(a, b, dev.viewport_, r)) return false;
    if (needs_perspective(corners_a, shade) || needs_perspective(corners_b, shade)) return false;
    const bool textured = shade.texture != nullptr;
    const double cx = double(r.c0), cy = double(r.r0);
    const Attributes values = affine_attributes(corners_a, a, shade, textured, cx, cy);
    if (!(affine_attributes(corners_b, b, shade, textured, cx, cy) == values)) return false;
    Walk wa;
    wa.col0 = r.c0;
    wa.first_row = r.r0;
    values.to_fixed(wa);

    ++rectangles_;
    // One span a row over the whole width; the two triangles draw no pixel
    // outside it.
    wa.nbounds = 0;
    wa.col1 = r.c1;
    wa.last_row = r.r1;
    if (r.c0 > r.c1 || r.r0 > r.r1) return true;
    wa.to = target();
    if (draw_block(shade, wa)) return true;
    choose_walk(shade, false, wa.zx == 0, wa.vx == 0, false)(wa, shade);
    return true;
}

void Pipeline::draw_triangle(const Vertex* tri, const Shade& shade) {
    uint32_t out_all = ~0u, out_any = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t code = outcode(tri[i]);
        out_all &= code;
        out_any |= code;
    }
    if (out_all != 0) return;
    if (out_any == 0) {
        raster_triangle(tri[0], tri[1], tri[2], shade);
        return;
    }

    // Sutherland-Hodgman against each plane a vertex lies outside of.
    Vertex buf_a[3 + kPlanes], buf_b[3 + kPlanes];
    Vertex* poly = buf_a;
    Vertex* next = buf_b;
    int n = 3;
    std::copy(tri, tri + 3, poly);
    for (int p = 0; p < kPlanes && n >= 3; ++p) {
        if (!(out_any & (1u << p))) continue;
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vertex& a = poly[i];
            const Vertex& b = poly[(i + 1) % n];
            const float da = clip_distance(a, p), db = clip_distance(b, p);
            const bool ina = da >= 0.0f, inb = db >= 0.0f;
            if (ina) next[m++] = a;
            if (ina != inb) {
                const float t = da / (da - db);
                Vertex c;
                c.x = a.x + (b.x - a.x) * t;
                c.y = a.y + (b.y - a.y) * t;
                c.z = a.z + (b.z - a.z) * t;
                c.w = a.w + (b.w - a.w) * t;
                c.u = a.u + (b.u - a.u) * t;
                c.v = a.v + (b.v - a.v) * t;
                if (p == 0) c.z = 0.0f;  // exactly on the plane
                if (p == 1) c.z = c.w;
                next[m++] = c;
            }
        }
        std::swap(poly, next);
        n = m;
    }
    for (int i = 1; i + 1 < n; ++i) raster_triangle(poly[0], poly[i], poly[i + 1], shade);
}

void Pipeline::draw_point(const Vertex& v, const Shade& shade) {
    // A point on the near plane or behind it is not seen.
    if (!(v.w > kMinW) || !(v.z > 0.0f) || !(v.z <= v.w)) return;
    if (!(v.x >= -v.w && v.x <= v.w && v.y >= -v.w && v.y <= v.w)) return;
    const double iw = 1.0 / v.w;
    const double px = dev.viewport_.x + (v.x * iw + 1.0) * 0.5 * dev.viewport_.width;
    const double py = dev.viewport_.y + (1.0 - v.y * iw) * 0.5 * dev.viewport_.height;
    const int64_t ix = int64_t(std::floor(px + 0.5)), iy = int64_t(std::floor(py + 0.5));
    if (ix < int64_t(dev.viewport_.x) || iy < int64_t(dev.viewport_.y) ||
        ix >= int64_t(dev.viewport_.x) + dev.viewport_.width ||
        iy >= int64_t(dev.viewport_.y) + dev.viewport_.height)
        return;
    const double zq = dev.viewport_.min_z + v.z * iw * (dev.viewport_.max_z - dev.viewport_.min_z);

    Span sp{};
    sp.color =
        dev.back_buffer_->pixels() + size_t(iy) * dev.back_buffer_->pitch_pixels() + size_t(ix);
    sp.depth = dev.depth_.get() + size_t(iy) * dev.width_ + size_t(ix);
    sp.count = 1;
    sp.z = fixed_value(zq * 65535.0 * kOne + 0.5 * kOne);
    if (shade.texture) {
        sp.tu = fixed_value(std::floor(double(v.u) * shade.tex_w * kOne));
        sp.tv = fixed_value(std::floor(double(v.v) * shade.tex_h * kOne));
    }
    draw_span(shade, sp);
}

// ---- The device's clears and draw calls ----

namespace {

void fill16(uint16_t* p, size_t count, uint16_t value) {
    if ((value & 0xFF) == (value >> 8)) {
        std::memset(p, value & 0xFF, count * sizeof(uint16_t));
        return;
    }
    std::fill_n(p, count, value);
}

}  // namespace

void SoftDevice::fill_rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t flags,
                           uint16_t pixel, uint16_t depth) {
    const bool whole_rows = x0 == 0 && x1 == width_;
    for (uint32_t y = y0; y < y1; ++y) {
        const size_t at = size_t(y) * width_ + x0;
        // Whole rows lie one after the other: one fill does the rest.
        const size_t count = whole_rows ? size_t(y1 - y) * width_ : size_t(x1 - x0);
        if (flags & kClearTarget) fill16(back_buffer_->pixels() + at, count, pixel);
        if (flags & kClearZBuffer) fill16(depth_.get() + at, count, depth);
        if (whole_rows) break;
    }
}

Result SoftDevice::clear(uint32_t rect_count, const void* rects, uint32_t flags, uint32_t color,
                         float z, uint32_t /*stencil*/) {
    if ((flags & (kClearTarget | kClearZBuffer)) == 0) return kErrInvalidCall;
    if (rect_count > 0 && rects == nullptr) return kErrInvalidCall;

    const uint16_t pixel_value = pixel::pack_argb(color);
    if (!(z >= 0.0f)) z = 0.0f;  // NaN and below zero
    if (z > 1.0f) z = 1.0f;
    const uint16_t depth_value = uint16_t(std::lround(z * 65535.0f));

    if (rect_count == 0) {
        fill_rect(0, 0, width_, height_, flags, pixel_value, depth_value);
        return kOk;
    }
    // Rectangles as left, top, right, bottom (right and bottom exclusive),
    // clipped to the buffers.
    const int32_t* r = static_cast<const int32_t*>(rects);
    for (uint32_t i = 0; i < rect_count; ++i, r += 4) {
        const int64_t x0 = std::clamp<int64_t>(r[0], 0, width_);
        const int64_t y0 = std::clamp<int64_t>(r[1], 0, height_);
        const int64_t x1 = std::clamp<int64_t>(r[2], 0, width_);
        const int64_t y1 = std::clamp<int64_t>(r[3], 0, height_);
        if (x0 < x1 && y0 < y1)
            fill_rect(uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1), flags, pixel_value,
                      depth_value);
    }
    return kOk;
}

Result SoftDevice::draw_primitive_up(PrimitiveType type, uint32_t primitive_count,
                                     const void* vertices, uint32_t stride) {
    if (faults().draw_primitive) return kErrFail;
    if (!in_scene_) return kErrInvalidCall;
    if (vertices == nullptr || primitive_count > kMaxPrimitives) return kErrInvalidCall;
    if (type != kPtTriangleList && type != kPtPointList) return kErrInvalidCall;
    if (!(state_.fvf & kFvfXyz)) return kErrInvalidCall;
    const uint32_t uv_offset = (state_.fvf & kFvfNormal) ? 24 : 12;
    const bool has_uv = (state_.fvf & kFvfTex1) != 0;
    if (stride < uv_offset + (has_uv ? 8 : 0)) return kErrInvalidCall;
    if (primitive_count == 0) return kOk;

    raster::Pipeline pipeline{*this};
    pipeline.update_transform();
    const Shade shade = pipeline.make_shade();
    // x, y, z and w as one vector of four floats, each lane summed
    // p0*m0 + p1*m1 + p2*m2 + m3 in that order, as four single sums would be.
    typedef float Row __attribute__((vector_size(16)));
    Row m[4];
    std::memcpy(m, world_view_projection_.m, sizeof m);
    const auto* bytes = static_cast<const unsigned char*>(vertices);
    auto fetch = [&](uint32_t i) {
        float p[3], uv[2] = {0.0f, 0.0f};
        std::memcpy(p, bytes + size_t(i) * stride, sizeof p);
        if (has_uv) std::memcpy(uv, bytes + size_t(i) * stride + uv_offset, sizeof uv);
        const Row xyzw = p[0] * m[0] + p[1] * m[1] + p[2] * m[2] + m[3];
        Vertex v;
        static_assert(offsetof(Vertex, w) == offsetof(Vertex, x) + 3 * sizeof(float));
        std::memcpy(&v.x, &xyzw, sizeof xyzw);
        v.u = uv[0];
        v.v = uv[1];
        return v;
    };

    if (type == kPtPointList) {
        for (uint32_t i = 0; i < primitive_count; ++i) pipeline.draw_point(fetch(i), shade);
    } else {
        // Two triangles at a time: the game draws every quad as two, which
        // repeat two corners. A repeated corner is transformed once.
        auto same_input = [&](uint32_t i, uint32_t j) {
            const unsigned char* a = bytes + size_t(i) * stride;
            const unsigned char* c = bytes + size_t(j) * stride;
            return std::memcmp(a, c, 12) == 0 &&
                   (!has_uv || std::memcmp(a + uv_offset, c + uv_offset, 8) == 0);
        };
        uint32_t t = 0;
        for (; t + 2 <= primitive_count; t += 2) {
            const uint32_t first = 3 * t;
            Vertex two[6];
            int repeats[3];
            for (uint32_t i = 0; i < 3; ++i) two[i] = fetch(first + i);
            for (int i = 0; i < 3; ++i) {
                const uint32_t k = first + 3 + uint32_t(i);
                repeats[i] = same_input(k, first)       ? 0
                             : same_input(k, first + 1) ? 1
                             : same_input(k, first + 2) ? 2
                                                        : -1;
                two[3 + i] = repeats[i] >= 0 ? two[repeats[i]] : fetch(k);
            }
            pipeline.draw_triangle_pair(two, repeats, shade);
        }
        if (t < primitive_count) {
            const Vertex tri[3] = {fetch(3 * t), fetch(3 * t + 1), fetch(3 * t + 2)};
            pipeline.draw_triangle(tri, shade);
        }
    }
    rectangle_quads_ += pipeline.rectangles();
    return kOk;
}

Result Device::draw_primitive_up(PrimitiveType type, uint32_t primitive_count, const void* vertices,
                                 uint32_t stride) {
    return soft(this)->draw_primitive_up(type, primitive_count, vertices, stride);
}

}  // namespace gfx
