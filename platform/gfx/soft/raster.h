// The rasterizer's own records, shared by its units: the corners of a
// triangle in clip space, what a draw call draws with (the shade) and where
// (the target), the fixed-point values the walks step, the walks over a
// triangle's or a rectangle's rows (walk.cpp), the clip planes, and the
// pipeline of one draw call: its transform, lighting and clipping
// (raster.cpp), its triangles' set-up (setup.h, setup.cpp) and its quads drawn
// as rectangles (rectangle.cpp).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/gfx/soft/device.h"
#include "platform/gfx/soft/span.h"

namespace gfx::raster {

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

// ---- Clipping ----

constexpr float kGuardBand = 2.0f;  // clip x and y to +-2w (beyond the screen)
constexpr float kMinW = 1e-5f;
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

// ---- The pipeline of one draw call ----

struct TriangleSetup;

// The transform, lighting and rasterization of one draw call, working on the
// device's state and buffers: each triangle is drawn as it comes, over the
// whole viewport.
class Pipeline {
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
                TriangleSetup& out) const;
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

}  // namespace gfx::raster
