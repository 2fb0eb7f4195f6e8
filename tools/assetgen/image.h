// Images, their BMP files and the small sprite painter of the content
// generator.
//
// Conventions: pixel (0, 0) is the image's top-left; shape coordinates are
// continuous with pixel (x, y) covering [x, x+1) x [y, y+1) and sampled at its
// centre. Pure black (0, 0, 0) is the game's transparent colour; every opaque
// pixel written through Image::set_opaque is at least (0, 0, 1).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A colour in floating point, 0..255 per channel.
struct Col {
    double r = 0, g = 0, b = 0;
};
Col operator+(Col a, Col b);
Col operator*(Col a, double k);
Col mix(Col a, Col b, double t);
Col hex(uint32_t rgb);
Rgb to_rgb(Col c);  // rounds and clamps; does not avoid pure black

struct Image {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Image() = default;
    Image(int width, int height) : w(width), h(height), px(static_cast<size_t>(width) * height) {}
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * w + x]; }
    const Rgb& at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
    bool opaque(int x, int y) const { return !(at(x, y) == Rgb{}); }
    // Writes an opaque pixel: a colour that would round to pure black becomes (0, 0, 1).
    void set_opaque(int x, int y, Col c);
};

// The image as a 24-bit BMP file, written by the game's own BMP writer.
std::vector<uint8_t> encode_bmp(const Image& img);

// ---------------------------------------------------------------------------
// Signed distance shapes, in pixel units, negative inside.
struct V2 {
    double x = 0, y = 0;
};
using Sdf = std::function<double(double, double)>;

Sdf circle(double cx, double cy, double r);
Sdf ellipse(double cx, double cy, double rx, double ry);
Sdf box(double x0, double y0, double x1, double y1, double round = 0.0);
Sdf polygon(std::vector<V2> pts);
// A polygon given by its right half (x >= axis), mirrored onto the left.
Sdf mirrored_polygon(double axis, std::vector<V2> right_half);
Sdf capsule(V2 a, V2 b, double r);
Sdf unite(Sdf a, Sdf b);
Sdf subtract(Sdf a, Sdf b);
Sdf intersect(Sdf a, Sdf b);
// Mirror any shape about the vertical line x = axis.
Sdf mirror_x(double axis, Sdf s);
// Rotate a shape by angle (radians, clockwise on screen) about (cx, cy).
Sdf rotate(double cx, double cy, double angle, Sdf s);

// ---------------------------------------------------------------------------
// Materials: a ramp of colours from shadow to light, chosen by the lit value
// of each pixel; emissive materials are not shaded.
struct Material {
    std::vector<Col> ramp;  // dark to light
    double spec = 0.0;      // strength of the specular highlight, 0..1
    Col spec_col = {255, 255, 255};
    Col outline = {10, 10, 18};
    bool emissive = false;
};

// The painter: a height field with a material per pixel, shaded with one
// light from the upper left, then direct colour edits, then an outline.
class Canvas {
public:
    Canvas(int w, int h);
    int w() const { return w_; }
    int h() const { return h_; }

    int add_material(Material m);  // returns its id (1, 2, ...)

    // Fill a shape with a material. Height inside = base + bevel profile of the
    // distance to the shape's edge (a rounded bevel of `bevel` pixels rising by
    // `rise`). Later fills paint over earlier ones.
    void fill(const Sdf& s, int mat, double base, double bevel, double rise);

    // Compute colours from heights and materials. `tilt` lightens the upper
    // left of the whole canvas and darkens the lower right (for big sprites);
    // `dither` breaks the steps between ramp colours with a 4 x 4 Bayer pattern.
    void shade(double tilt = 0.0, bool dither = false);

    // Direct colour edits (after shade). With only_painted, empty pixels stay
    // empty.
    void paint(const Sdf& s, Col c, bool only_painted = true);
    // Multiply painted pixels inside s by k; with mat > 0 only pixels of that
    // material.
    void darken(const Sdf& s, double k, int mat = 0);
    void tint(const Sdf& s, Col c, double t);
    // An emissive glow: intensity f(x, y) in 0..1 mapped through a colour ramp
    // (dark to bright); pixels below `cutoff` are left alone. Over painted
    // pixels it blends additively by `spill`.
    void glow(const std::function<double(double, double)>& f, const std::vector<Col>& ramp,
              double cutoff, double spill);
    void set_pixel(int x, int y, Col c);

    // Dark outline around painted pixels (4-neighbourhood), skipping glows.
    void outline();

    bool painted(int x, int y) const;
    Image to_image() const;

private:
    int idx(int x, int y) const { return y * w_ + x; }
    int w_, h_;
    std::vector<Material> mats_;
    std::vector<int> mat_;
    std::vector<double> hgt_;
    std::vector<Col> col_;
    std::vector<uint8_t> glow_;  // 1 for pixels made by glow()
};

// A ramp of n colours from shadow through mid to light.
std::vector<Col> ramp_from(Col shadow, Col mid, Col light, int n);

// Nearest-neighbour scale and blit helpers for the contact sheet.
void blit_scaled(Image& dst, const Image& src, int x0, int y0, int scale);
void blit_scaled_flip_v(Image& dst, const Image& src, int x0, int y0, int scale);
// Draws the image scaled to (sw, sh) pixels, nearest neighbour; transparent
// (pure black) pixels are skipped. flip_v turns the image upside down.
void blit_resized(Image& dst, const Image& src, int x0, int y0, int sw, int sh,
                  bool flip_v = false);
void fill_rect(Image& dst, int x0, int y0, int x1, int y1, Rgb c);

// A 5 x 7 pixel font for labels; unknown characters are drawn as blanks.
void draw_text(Image& dst, int x, int y, const std::string& text, Rgb c, int scale);
int text_width(const std::string& text, int scale);

}  // namespace assetgen
