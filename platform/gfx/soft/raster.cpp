// The software rasterizer: fixed-function transform and lighting as the game
// uses it, clipping, and the triangle and point rasterization into the R5G6B5
// back buffer and the 16-bit depth buffer. This file has the device's clears
// and draw calls, the transform and lighting, the clipping and the points;
// raster.h says where the set-up, the rectangles and the walks are.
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
#include "platform/gfx/soft/raster.h"
#include "platform/gfx/soft/span.h"

namespace gfx {

using namespace raster;

namespace {

constexpr uint32_t kMaxPrimitives = 1u << 20;

uint32_t to_byte(float c) {
    if (!(c > 0.0f)) return 0;
    if (c >= 1.0f) return 255;
    return uint32_t(c * 255.0f + 0.5f);
}

}  // namespace

// ---- Transform and lighting ----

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

// ---- Clipping, and points ----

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

Result Device::clear(uint32_t rect_count, const void* rects, uint32_t flags, uint32_t color,
                     float z, uint32_t /*stencil*/) {
    SoftDevice& d = *soft(this);
    if ((flags & (kClearTarget | kClearZBuffer)) == 0) return kErrInvalidCall;
    if (rect_count > 0 && rects == nullptr) return kErrInvalidCall;

    const uint16_t pixel_value = pixel::pack_argb(color);
    if (!(z >= 0.0f)) z = 0.0f;  // NaN and below zero
    if (z > 1.0f) z = 1.0f;
    const uint16_t depth_value = uint16_t(std::lround(z * 65535.0f));

    if (rect_count == 0) {
        d.fill_rect(0, 0, d.width_, d.height_, flags, pixel_value, depth_value);
        return kOk;
    }
    // Rectangles as left, top, right, bottom (right and bottom exclusive),
    // clipped to the buffers.
    const int32_t* r = static_cast<const int32_t*>(rects);
    for (uint32_t i = 0; i < rect_count; ++i, r += 4) {
        const int64_t x0 = std::clamp<int64_t>(r[0], 0, d.width_);
        const int64_t y0 = std::clamp<int64_t>(r[1], 0, d.height_);
        const int64_t x1 = std::clamp<int64_t>(r[2], 0, d.width_);
        const int64_t y1 = std::clamp<int64_t>(r[3], 0, d.height_);
        if (x0 < x1 && y0 < y1)
            d.fill_rect(uint32_t(x0), uint32_t(y0), uint32_t(x1), uint32_t(y1), flags, pixel_value,
                        depth_value);
    }
    return kOk;
}

Result Device::draw_primitive_up(PrimitiveType type, uint32_t primitive_count, const void* vertices,
                                 uint32_t stride) {
    SoftDevice& d = *soft(this);
    if (faults().draw_primitive) return kErrFail;
    if (!d.in_scene_) return kErrInvalidCall;
    if (vertices == nullptr || primitive_count > kMaxPrimitives) return kErrInvalidCall;
    if (type != kPtTriangleList && type != kPtPointList) return kErrInvalidCall;
    if (!(d.state_.fvf & kFvfXyz)) return kErrInvalidCall;
    const uint32_t uv_offset = (d.state_.fvf & kFvfNormal) ? 24 : 12;
    const bool has_uv = (d.state_.fvf & kFvfTex1) != 0;
    if (stride < uv_offset + (has_uv ? 8 : 0)) return kErrInvalidCall;
    if (primitive_count == 0) return kOk;

    raster::Pipeline pipeline{d};
    pipeline.update_transform();
    const Shade shade = pipeline.make_shade();
    // x, y, z and w as one vector of four floats, each lane summed
    // p0*m0 + p1*m1 + p2*m2 + m3 in that order, as four single sums would be.
    typedef float Row __attribute__((vector_size(16)));
    Row m[4];
    std::memcpy(m, d.world_view_projection_.m, sizeof m);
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
    d.rectangle_quads_ += pipeline.rectangles();
    return kOk;
}

}  // namespace gfx
