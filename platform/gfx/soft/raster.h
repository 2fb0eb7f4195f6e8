// The rasterizer's own records, shared by its units: the corners of a
// triangle in clip space, what a draw call draws with (the shade) and where
// (the target), the fixed-point values the walks step, and the walks over a
// triangle's or a rectangle's rows (walk.cpp), which raster.cpp sets up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/gfx/soft/span.h"

namespace gfx {

class SoftTexture;

namespace raster {

struct Vertex {
    float x, y, z, w;  // clip space
    float u, v;
};
// Where a walk draws: a back buffer and its depth buffer.
struct Target {
    uint16_t* color;
    uint16_t* depth;
    size_t color_pitch, depth_pitch;
};

// Where a pixel's colour and alpha come from.
enum Source { kSrcTexture, kSrcDiffuse, kSrcModulate };

// What a draw call draws with, worked out from the device's state once a call.
struct Shade {
    const SoftTexture* texture = nullptr;
    uint32_t tex_w = 0, tex_h = 0;
    const uint32_t* argb = nullptr;
    const uint16_t* rgb565 = nullptr;

    uint32_t r = 255, g = 255, b = 255, a = 255;  // vertex colour
    Source color = kSrcDiffuse;
    Source alpha = kSrcDiffuse;

    bool blend = false;
    uint32_t src_blend = kBlendOne, dest_blend = kBlendZero;
    bool depth = true;

    // The common sprite case: colour-keyed texture, white vertex colour,
    // alpha = texel alpha times a constant, source-alpha blending or none.
    bool sprite = false;
    uint32_t sprite_alpha = 255;
    const span::Kernels* spans = nullptr;  // the device's wide sprite kernels
};

// Converts to an integer without overflow: out-of-range values are clamped
// and NaN becomes 0. Texture coordinates that large have lost all precision
// anyway.
inline int64_t to_int(double v) {
    constexpr double kLimit = 4.0e18;
    if (!(v == v)) return 0;
    if (v > kLimit) return int64_t(kLimit);
    if (v < -kLimit) return -int64_t(kLimit);
    return int64_t(v);
}

inline uint32_t wrap(int64_t t, uint32_t size) {
    int64_t m = t % int64_t(size);
    if (m < 0) m += size;
    return uint32_t(m);
}

using span::kFrac;
constexpr double kOne = double(int64_t(1) << kFrac);
// Limits that keep every stepped value far inside 64 bits: a start value, and
// a step per pixel or row (any triangle that needs more is a sliver so thin or
// a mapping so stretched that the clamped value shows no difference).
constexpr double kMaxValue = 1.0e18;  // < 2^60
constexpr double kMaxStep = 1.0e12;   // < 2^40, times at most 2^15 pixels
// to_int of a value already clamped far inside 64 bits: only NaN (which
// std::clamp passes through) needs its test.
inline int64_t clamped_to_int(double v) { return v == v ? int64_t(v) : 0; }

inline int64_t fixed_value(double v) {
    return clamped_to_int(std::clamp(v, -kMaxValue, kMaxValue));
}
// The nearest integer, halves to even, as std::nearbyint gives it in the
// default rounding mode, for |v| < 2^51, without the library call: adding
// 1.5 * 2^52 leaves no fraction bits, so the addition itself rounds.
inline double round_to_even(double v) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    return (v + kShift) - kShift;
}

inline int64_t fixed_step(double v) {
    return clamped_to_int(round_to_even(std::clamp(v, -kMaxStep, kMaxStep)));
}

// One horizontal run of pixels and the attributes at its first pixel centre.
struct Span {
    uint16_t* color;
    uint16_t* depth;
    int count;
    int room;       // pixels from the first to the end of its row (0: not known)
    int64_t z, dz;  // depth, fixed point
    // affine texturing: texel coordinates, fixed point
    int64_t tu, dtu, tv, dtv;
    // perspective texturing: u/w, v/w, 1/w
    float uw, duw, vw, dvw, iw, diw;
};

// A linear function of screen position: value = c + dx * x + dy * y.
struct Plane {
    double c, dx, dy;
    double at(double x, double y) const { return c + dx * x + dy * y; }
};

// Everything the row walk needs of one triangle.
struct Walk {
    struct Bound {  // one edge's limit of a row: floor(n / div), stepped per row
        bool left;
        int64_t q, rem, div, dq, drem;
    } bounds[3];
    int nbounds;
    int64_t first_row, last_row, col0, col1;
    Target to;
    // Fixed-point attributes at pixel (col0, row) and their steps.
    int64_t z, zx, zy, u, ux, uy, v, vx, vy;
    // Perspective texturing: planes of u/w, v/w and 1/w.
    Plane puw, pvw, piw;
};

using WalkFn = void (*)(Walk&, const Shade&);

// The walk of a triangle (bounded by its edges) or of a rectangle.
WalkFn choose_walk(const Shade& s, bool perspective, bool flat, bool row, bool bounded = true);

// A sprite rectangle at one depth whose rows all read the same texel columns
// (a quad facing the camera, as every quad of the game does) goes to the wide
// kernels in one call, which work out what each group of pixels reads once
// for all rows. False when it does not qualify or the kernel declines: the
// caller then walks the rows.
bool draw_block(const Shade& s, const Walk& w);

// Draws one span with the general rule, pixel by pixel (a point is a span of
// one pixel).
void draw_span(const Shade& s, const Span& sp);

}  // namespace raster
}  // namespace gfx
