// The rectangle proof: two triangles that are the halves of a screen
// rectangle with the same fixed-point values are drawn as one rectangle,
// which the block kernels draw in one call.
#include <algorithm>

#include "platform/gfx/soft/setup.h"

namespace gfx::raster {

namespace {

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

}  // namespace gfx::raster
