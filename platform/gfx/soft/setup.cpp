// The set-up of an unclipped triangle: the rows and the per-row column bounds
// of its walk from its edges, and the attribute values the walk starts from.
#include "platform/gfx/soft/setup.h"

#include <algorithm>

namespace gfx::raster {

namespace {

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

}  // namespace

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

}  // namespace gfx::raster
