/*
 * Draws sprites from distance functions and turns them into bitmaps. The shape builders return
 * closures that are negative inside; Canvas::fill stamps them as material and height, shade
 * derives colours from the heights, and further passes recolour pixels, add glow or draw an
 * outline before to_image rounds to bytes. The canvas passes share a material id per pixel: 0 is
 * empty, above 0 is a filled material, and -1 is colour set directly. Since shade overwrites the
 * colours of non-glowing material pixels, colouring meant to stay on them has to come after it.
 * The sheet helpers then place finished images and text, and encode_bmp packs the result.
 */
#include "tools/assetgen/image.h"

#include <algorithm>
#include <utility>

#include "platform/gfx/bmp_encode.h"
#include "tools/assetgen/dmath.h"

namespace assetgen {

// Channels are doubles on a 0 to 255 scale and are not limited here. Sums may pass 255 until
// to_byte clamps them.
Col operator+(Col a, Col b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Col operator*(Col a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Col mix(Col a, Col b, double t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t)};
}
Col hex(uint32_t rgb) {
    return {static_cast<double>((rgb >> 16) & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
            static_cast<double>(rgb & 0xFF)};
}

static uint8_t to_byte(double v) {
    // The clamp has to come before the cast, because converting an out-of-range double to uint8_t
    // is undefined. Adding 0.5 before the floor rounds to nearest, so 127.5 becomes 128.
    double c = clampd(v, 0.0, 255.0);
    return static_cast<uint8_t>(dfloor(c + 0.5));
}

Rgb to_rgb(Col c) { return {to_byte(c.r), to_byte(c.g), to_byte(c.b)}; }

void Image::set_opaque(int x, int y, Col c) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    Rgb p = to_rgb(c);
    // Rgb{} marks an empty pixel, which blit_resized skips. A colour that rounds to it gets blue 1
    // so that it stays visible when copied. The test follows the rounding because a faint colour
    // can also end up there.
    if (p == Rgb{}) p.b = 1;
    at(x, y) = p;
}

std::vector<uint8_t> encode_bmp(const Image& img) {
    // Pixels are packed row by row from y = 0, with red in bits 16 to 23, green in 8 to 15 and
    // blue in the lowest byte.
    std::vector<uint32_t> rgb;
    rgb.reserve(static_cast<size_t>(img.w) * static_cast<size_t>(img.h));
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x) {
            const Rgb& p = img.at(x, y);
            rgb.push_back(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b);
        }
    return gfx::encode_bmp24(static_cast<uint32_t>(img.w), static_cast<uint32_t>(img.h), rgb);
}

// ---------------------------------------------------------------------------
// Shapes

Sdf circle(double cx, double cy, double r) {
    // Sets the sign rule for the shapes: negative inside, zero on the edge, positive outside. With
    // radius 5, a point 2 from the centre gives -3.
    return [=](double x, double y) { return dsqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - r; };
}

Sdf ellipse(double cx, double cy, double rx, double ry) {
    // Scaled-circle approximation: exact on the axes, good enough for sprites.
    return [=](double x, double y) {
        double nx = (x - cx) / rx;
        double ny = (y - cy) / ry;
        double k = dsqrt(nx * nx + ny * ny);
        // The scaled distance is brought back to pixels with the shorter radius. For radii 10 and
        // 4 the centre gives -4, which is the depth that a bevel sees. Both radii must be nonzero.
        return (k - 1.0) * (rx < ry ? rx : ry);
    };
}

Sdf box(double x0, double y0, double x1, double y1, double round) {
    double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    // The core box is shrunk by the corner radius, which the final subtraction adds back as a
    // rounded rim. A box from 0 to 10 with radius 2 has a half width of 3; at x = 10, y = 5 the
    // distance is 2 - 2 = 0, so the outer size is kept.
    double hx = (x1 - x0) / 2 - round, hy = (y1 - y0) / 2 - round;
    return [=](double x, double y) {
        double qx = dabs(x - cx) - hx;
        double qy = dabs(y - cy) - hy;
        double ox = qx > 0 ? qx : 0, oy = qy > 0 ? qy : 0;
        // Inside the core both values are negative, and the larger one belongs to the nearest
        // side.
        double inside = qx > qy ? qx : qy;
        if (inside > 0) inside = 0;
        return dsqrt(ox * ox + oy * oy) + inside - round;
    };
}

Sdf polygon(std::vector<V2> v) {
    // Needs at least one vertex, and neighbouring vertices must differ because the edge length is
    // divided by. The points may run in either direction.
    return [v](double px, double py) {
        size_t n = v.size();
        double d = (px - v[0].x) * (px - v[0].x) + (py - v[0].y) * (py - v[0].y);
        double s = 1.0;
        // j trails i and starts at the last vertex, so the closing edge is covered too.
        for (size_t i = 0, j = n - 1; i < n; j = i, ++i) {
            double ex = v[j].x - v[i].x, ey = v[j].y - v[i].y;
            double wx = px - v[i].x, wy = py - v[i].y;
            // Clamping the projection to the edge's ends measures the distance to the segment, not
            // to its endless line.
            double t = clamp01((wx * ex + wy * ey) / (ex * ex + ey * ey));
            double bx = wx - ex * t, by = wy - ey * t;
            double dd = bx * bx + by * by;
            if (dd < d) d = dd;
            bool c1 = py >= v[i].y, c2 = py<v[j].y, c3 = ex * wy> ey * wx;
            // Flips the sign for each edge crossed on one side of the point, so an odd count means
            // inside. Including one end of the edge's y range and excluding the other makes a
            // shared vertex count once.
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * dsqrt(d);
    };
}

Sdf mirrored_polygon(double axis, std::vector<V2> right) {
    std::vector<V2> pts = right;
    // The mirrored points are added in reverse order so that the outline runs on around the shape
    // instead of crossing itself. With the axis at 8, (11, 3) becomes (5, 3).
    for (auto it = right.rbegin(); it != right.rend(); ++it) {
        // The comparison is exact, so a point meant to lie on the axis must carry the same value
        // as the axis.
        if (it->x == axis) continue;  // points on the axis appear once
        pts.push_back({2 * axis - it->x, it->y});
    }
    return polygon(pts);
}

Sdf capsule(V2 a, V2 b, double r) {
    return [=](double x, double y) {
        double pax = x - a.x, pay = y - a.y, bax = b.x - a.x, bay = b.y - a.y;
        // Limiting t to the segment gives the round ends. The two end points must differ, or this
        // divides by zero.
        double t = clamp01((pax * bax + pay * bay) / (bax * bax + bay * bay));
        double dx = pax - bax * t, dy = pay - bay * t;
        return dsqrt(dx * dx + dy * dy) - r;
    };
}

Sdf unite(Sdf a, Sdf b) {
    return [=](double x, double y) {
        double u = a(x, y), v = b(x, y);
        // The smaller distance is negative as soon as the point is inside either shape.
        return u < v ? u : v;
    };
}
Sdf subtract(Sdf a, Sdf b) {
    return [=](double x, double y) {
        // Negating b swaps its inside and outside, so the larger value is negative only within a
        // and outside b.
        double u = a(x, y), v = -b(x, y);
        return u > v ? u : v;
    };
}
Sdf intersect(Sdf a, Sdf b) {
    return [=](double x, double y) {
        double u = a(x, y), v = b(x, y);
        // The larger distance is negative only where both shapes are.
        return u > v ? u : v;
    };
}
Sdf mirror_x(double axis, Sdf s) {
    // Folds the left side onto the right, so what s has left of the axis is not drawn. With the
    // axis at 8, x = 5 samples s at 11.
    return [=](double x, double y) { return s(axis + dabs(x - axis), y); };
}
Sdf rotate(double cx, double cy, double angle, Sdf s) {
    // Computed once here instead of for each sampled pixel. As y grows downwards, a positive angle
    // turns the shape clockwise on screen.
    double c = dcos(angle), sn = dsin(angle);
    return [=](double x, double y) {
        double dx = x - cx, dy = y - cy;
        // inverse rotation of the sample point
        return s(cx + dx * c + dy * sn, cy - dx * sn + dy * c);
    };
}

// ---------------------------------------------------------------------------
// Canvas

Canvas::Canvas(int w, int h)
    : w_(w), h_(h), mat_(static_cast<size_t>(w) * h, 0), hgt_(static_cast<size_t>(w) * h, 0.0),
      col_(static_cast<size_t>(w) * h), glow_(static_cast<size_t>(w) * h, 0) {
    mats_.push_back(Material{});  // id 0: empty
}

int Canvas::add_material(Material m) {
    // Entry 0 is already taken by the constructor, so the first id returned is 1, and fill can
    // write it without it reading as empty.
    mats_.push_back(std::move(m));
    return static_cast<int>(mats_.size()) - 1;
}

static double bevel_profile(double depth, double bevel) {
    if (bevel <= 0) return 1.0;
    // Depth 0 gives height 0, half the bevel gives about 0.87, and from the full bevel inwards the
    // surface is flat at 1.
    double t = clamp01(depth / bevel);
    // quarter circle: steep at the edge, flat at the top
    return dsqrt(1.0 - (1.0 - t) * (1.0 - t));
}

void Canvas::fill(const Sdf& s, int mat, double base, double bevel, double rise) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            // Sampling at the pixel centre keeps shapes with whole-number edges symmetric.
            double d = s(x + 0.5, y + 0.5);
            if (d < 0) {
                // A later fill replaces the material and height of earlier ones, so parts are
                // stacked in call order.
                mat_[idx(x, y)] = mat;
                hgt_[idx(x, y)] = base + rise * bevel_profile(-d, bevel);
                // Clears the glow mark, as shade skips marked pixels and would leave this one with
                // its old colour.
                glow_[idx(x, y)] = 0;
            }
        }
}

void Canvas::shade(double tilt, bool dither) {
    static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    // Light from the upper left and a little in front.
    double lx = -0.55, ly = -0.75, lz = 0.9;
    double ll = dsqrt(lx * lx + ly * ly + lz * lz);
    lx /= ll, ly /= ll, lz /= ll;
    // The vector halfway between the light and a viewer looking straight down, used for the
    // highlight.
    double hx = lx, hy = ly, hz = lz + 1.0;
    double hl = dsqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl, hy /= hl, hz /= hl;
    // Outside the canvas, and on empty or directly coloured pixels, the height counts as 0. The
    // rim of a shape therefore slopes away and catches light or shadow.
    auto H = [&](int x, int y) -> double {
        if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0.0;
        if (mat_[idx(x, y)] <= 0) return 0.0;
        return hgt_[idx(x, y)];
    };
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            int m = mat_[idx(x, y)];
            // Colours set directly and glowing pixels are final and are not shaded.
            if (m <= 0 || glow_[idx(x, y)]) continue;
            const Material& mt = mats_[m];
            if (mt.emissive) {
                col_[idx(x, y)] = mt.ramp.back();
                continue;
            }
            double gx = (H(x + 1, y) - H(x - 1, y)) / 2.0;
            double gy = (H(x, y + 1) - H(x, y - 1)) / 2.0;
            // Limits the slope where one part stands far above the next, so that such a step does
            // not turn the normal almost sideways.
            gx = clampd(gx, -2.5, 2.5);
            gy = clampd(gy, -2.5, 2.5);
            double nx = -gx, ny = -gy, nz = 1.0;
            double nl = dsqrt(nx * nx + ny * ny + nz * nz);
            nx /= nl, ny /= nl, nz /= nl;
            double d = nx * lx + ny * ly + nz * lz;
            // A flat pixel has d equal to lz and so lands on 0.58. Slopes facing the light go
            // above that and slopes facing away go below.
            double v = 0.58 + 1.25 * (d - lz);
            // Adds half of tilt at the upper left, fading to about minus half at the lower right.
            v += tilt * (0.5 - (static_cast<double>(x) / w_ + static_cast<double>(y) / h_) / 2.0);
            v = clamp01(v);
            int n = static_cast<int>(mt.ramp.size());
            // Without dithering the ramp position is rounded to nearest. With it, the threshold
            // varies over a 4 by 4 tile: v 0.58 on five colours gives 2.32, which is drawn as 3 in
            // 5 of 16 pixels and as 2 in the others.
            double threshold = dither ? (bayer[y & 3][x & 3] + 0.5) / 16.0 : 0.5;
            int k = static_cast<int>(dfloor(v * (n - 1) + threshold));
            k = k < 0 ? 0 : (k >= n ? n - 1 : k);
            Col c = mt.ramp[k];
            if (mt.spec > 0) {
                double s = nx * hx + ny * hy + nz * hz;
                double p = s;
                for (int i = 0; i < 6; ++i) p *= p;  // s^64
                // s has to exceed about 0.984, so the highlight appears where the normal is within
                // roughly 10 degrees of the halfway vector.
                if (p > 0.35) c = mix(c, mt.spec_col, mt.spec);
            }
            col_[idx(x, y)] = c;
        }
}

void Canvas::paint(const Sdf& s, Col c, bool only_painted) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            if (s(x + 0.5, y + 0.5) >= 0) continue;
            if (only_painted && !mat_[idx(x, y)]) continue;
            // An empty pixel becomes -1 so that to_image writes it. A filled pixel keeps its
            // material id, which darken and outline still use.
            if (!mat_[idx(x, y)]) mat_[idx(x, y)] = -1;
            col_[idx(x, y)] = c;
        }
}

void Canvas::darken(const Sdf& s, double k, int mat) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            int m = mat_[idx(x, y)];
            // A mat of 0 or less selects whatever has been painted; a positive id restricts the
            // pass to that material.
            if (!m || (mat > 0 && m != mat)) continue;
            if (s(x + 0.5, y + 0.5) < 0) col_[idx(x, y)] = col_[idx(x, y)] * k;
        }
}

void Canvas::tint(const Sdf& s, Col c, double t) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            if (mat_[idx(x, y)] && s(x + 0.5, y + 0.5) < 0)
                col_[idx(x, y)] = mix(col_[idx(x, y)], c, t);
}

static Col sample_ramp(const std::vector<Col>& ramp, double t) {
    t = clamp01(t);
    double f = t * (ramp.size() - 1);
    size_t i = static_cast<size_t>(dfloor(f));
    // At t = 1 there is no next colour to mix with, and a ramp of one colour ends here as well.
    // With three colours, t = 0.75 gives f = 1.5, halfway between the last two.
    if (i >= ramp.size() - 1) return ramp.back();
    return mix(ramp[i], ramp[i + 1], f - i);
}

void Canvas::glow(const std::function<double(double, double)>& f, const std::vector<Col>& ramp,
                  double cutoff, double spill) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            double i = f(x + 0.5, y + 0.5);
            if (i < cutoff) continue;
            Col c = sample_ramp(ramp, i);
            int k = idx(x, y);
            // Empty and glowing pixels take the glow colour itself. Where glows overlap, the
            // brighter value of each channel wins, so they do not add up to white.
            if (!mat_[k] || glow_[k]) {
                if (glow_[k]) {
                    Col o = col_[k];
                    c = Col{o.r > c.r ? o.r : c.r, o.g > c.g ? o.g : c.g, o.b > c.b ? o.b : c.b};
                }
                mat_[k] = -1;
                glow_[k] = 1;
                col_[k] = c;
            } else {
                // On a solid pixel the glow is added as light, scaled by spill. The pixel keeps
                // its material and is not marked as glowing.
                col_[k] = col_[k] + c * spill;
            }
        }
}

void Canvas::set_pixel(int x, int y, Col c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    if (!mat_[idx(x, y)]) mat_[idx(x, y)] = -1;
    col_[idx(x, y)] = c;
}

void Canvas::outline() {
    std::vector<Col> add(col_.size());
    std::vector<uint8_t> mark(col_.size(), 0);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            if (mat_[idx(x, y)]) continue;
            // Looks right, left, down and up, and the first filled material found supplies the
            // colour. A pixel that touches a shape only diagonally gets no outline.
            const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
            for (int k = 0; k < 4; ++k) {
                int nx = x + dx[k], ny = y + dy[k];
                if (nx < 0 || ny < 0 || nx >= w_ || ny >= h_) continue;
                int m = mat_[idx(nx, ny)];
                // Glow and directly coloured pixels get no outline. The outline itself is stored
                // as -1, so a second call would not add another ring around it.
                if (m > 0 && !glow_[idx(nx, ny)]) {
                    add[idx(x, y)] = mats_[m].outline;
                    mark[idx(x, y)] = 1;
                    break;
                }
            }
        }
    for (size_t i = 0; i < col_.size(); ++i)
        if (mark[i]) {
            mat_[i] = -1;
            col_[i] = add[i];
        }
}

bool Canvas::painted(int x, int y) const { return mat_[idx(x, y)] != 0; }

Image Canvas::to_image() const {
    Image img(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            if (mat_[idx(x, y)]) img.set_opaque(x, y, col_[idx(x, y)]);
    return img;
}

std::vector<Col> ramp_from(Col shadow, Col mid, Col light, int n) {
    std::vector<Col> r;
    for (int i = 0; i < n; ++i) {
        // A ramp of one colour takes the light end, which avoids dividing by zero. With n = 5, t
        // is 0, 0.25, 0.5, 0.75 and 1, so the middle entry is exactly mid.
        double t = n == 1 ? 1.0 : static_cast<double>(i) / (n - 1);
        r.push_back(t < 0.5 ? mix(shadow, mid, t * 2) : mix(mid, light, (t - 0.5) * 2));
    }
    return r;
}

// ---------------------------------------------------------------------------
// Sheet helpers

void fill_rect(Image& dst, int x0, int y0, int x1, int y1, Rgb c) {
    // Both corners are included, and the range is cut to the image first, so a rectangle partly or
    // wholly outside is allowed.
    for (int y = std::max(0, y0); y <= std::min(dst.h - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(dst.w - 1, x1); ++x) dst.at(x, y) = c;
}

void blit_resized(Image& dst, const Image& src, int x0, int y0, int sw, int sh, bool flip_v) {
    for (int y = 0; y < sh; ++y)
        for (int x = 0; x < sw; ++x) {
            // Nearest-pixel scaling in integers: going from 16 to 32 wide, x = 31 reads column 15.
            // As x stays below sw, the index stays inside the source.
            int sx = x * src.w / sw;
            int sy = y * src.h / sh;
            if (flip_v) sy = src.h - 1 - sy;
            const Rgb& p = src.at(sx, sy);
            // Empty source pixels leave the destination as it is, which lets sprites be laid over
            // a background.
            if (p == Rgb{}) continue;
            int dx = x0 + x, dy = y0 + y;
            if (dx < 0 || dy < 0 || dx >= dst.w || dy >= dst.h) continue;
            dst.at(dx, dy) = p;
        }
}

void blit_scaled(Image& dst, const Image& src, int x0, int y0, int scale) {
    blit_resized(dst, src, x0, y0, src.w * scale, src.h * scale, false);
}
void blit_scaled_flip_v(Image& dst, const Image& src, int x0, int y0, int scale) {
    blit_resized(dst, src, x0, y0, src.w * scale, src.h * scale, true);
}

namespace {
// Rows run from top to bottom. An entry that names no drop gets 0, so only glyphs that hang below
// the line need to give one.
struct Glyph {
    char c;
    uint8_t rows[7];
    int drop = 0;  // rows the glyph is moved down (descenders)
};
// 5 x 7 glyphs, bit 4 is the leftmost column.
// clang-format off
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'a', {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F}}, {'b', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x1E}},
    {'c', {0x00, 0x00, 0x0E, 0x10, 0x10, 0x11, 0x0E}}, {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}}, {'f', {0x06, 0x09, 0x08, 0x1C, 0x08, 0x08, 0x08}},
    {'g', {0x0F, 0x11, 0x11, 0x0F, 0x01, 0x11, 0x0E}, 2}, {'h', {0x10, 0x10, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'i', {0x04, 0x00, 0x0C, 0x04, 0x04, 0x04, 0x0E}}, {'j', {0x02, 0x00, 0x06, 0x02, 0x02, 0x12, 0x0C}, 1},
    {'k', {0x10, 0x10, 0x12, 0x14, 0x18, 0x14, 0x12}}, {'l', {0x0C, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'m', {0x00, 0x00, 0x1A, 0x15, 0x15, 0x11, 0x11}}, {'n', {0x00, 0x00, 0x16, 0x19, 0x11, 0x11, 0x11}},
    {'o', {0x00, 0x00, 0x0E, 0x11, 0x11, 0x11, 0x0E}}, {'p', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}, 2},
    {'q', {0x0F, 0x11, 0x11, 0x0F, 0x01, 0x01, 0x01}, 2}, {'r', {0x00, 0x00, 0x16, 0x19, 0x10, 0x10, 0x10}},
    {'s', {0x00, 0x00, 0x0E, 0x10, 0x0E, 0x01, 0x1E}}, {'t', {0x08, 0x08, 0x1C, 0x08, 0x08, 0x09, 0x06}},
    {'u', {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D}}, {'v', {0x00, 0x00, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'w', {0x00, 0x00, 0x11, 0x11, 0x15, 0x15, 0x0A}}, {'x', {0x00, 0x00, 0x11, 0x0A, 0x04, 0x0A, 0x11}},
    {'y', {0x11, 0x11, 0x11, 0x0F, 0x01, 0x11, 0x0E}, 2}, {'z', {0x00, 0x00, 0x1F, 0x02, 0x04, 0x08, 0x1F}},
};
// clang-format on
}  // namespace

int text_width(const std::string& text, int scale) {
    // Each character takes five columns and one blank one, and the trailing blank is counted:
    // three characters at scale 2 give 36.
    return static_cast<int>(text.size()) * 6 * scale;
}

void draw_text(Image& dst, int x, int y, const std::string& text, Rgb c, int scale) {
    for (size_t i = 0; i < text.size(); ++i) {
        char ch = text[i];
        const Glyph* g = nullptr;
        for (const Glyph& k : kFont)
            if (k.c == ch) g = &k;
        // A character without a glyph, such as a space, draws nothing but still takes its place,
        // since gx is computed from the index.
        if (!g) continue;
        int gx = x + static_cast<int>(i) * 6 * scale;
        // Each set bit becomes a square of scale by scale pixels. A glyph with drop 2 reaches nine
        // rows below y instead of seven, so a caller has to leave room for it.
        for (int r = 0; r < 7; ++r)
            for (int col = 0; col < 5; ++col)
                if (g->rows[r] & (0x10 >> col))
                    fill_rect(dst, gx + col * scale, y + (r + g->drop) * scale,
                              gx + col * scale + scale - 1, y + (r + g->drop) * scale + scale - 1,
                              c);
    }
}

}  // namespace assetgen
