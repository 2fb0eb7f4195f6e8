// The software device: surfaces, textures' reference counts, device state,
// and present. Clearing and drawing live in raster.cpp.
#include "platform/gfx/soft/device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/backend.h"
#include "platform/gfx/faults.h"
#include "platform/gfx/pixel.h"
#include "platform/gfx/soft/span.h"
#include "platform/memory.h"

namespace gfx {

Faults& faults() {
    static Faults f;
    return f;
}

namespace {

bool size_acceptable(uint32_t width, uint32_t height) {
    return width > 0 && height > 0 && width <= kMaxSurfaceSide && height <= kMaxSurfaceSide &&
           uint64_t(width) * height <= kMaxSurfacePixels;
}

Mat4 identity() {
    Mat4 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

}  // namespace

// ---- SoftSurface -----------------------------------------------------------------

SoftSurface* SoftSurface::create(uint32_t width, uint32_t height, Pool pool) {
    std::unique_ptr<uint16_t[]> pixels = plat::new_array<uint16_t>(size_t(width) * height);
    if (pixels == nullptr) return nullptr;
    return plat::new_object<SoftSurface>(width, height, pool, std::move(pixels));
}

SoftSurface::SoftSurface(uint32_t width, uint32_t height, Pool pool,
                         std::unique_ptr<uint16_t[]> pixels)
    : width_(width), height_(height), pool_(pool), pixels_(std::move(pixels)) {}

Result SoftSurface::get_desc(SurfaceDesc* out) {
    if (faults().surface_get_desc) return kErrFail;
    if (out == nullptr) return kErrInvalidCall;
    *out = SurfaceDesc{kFmtR5G6B5, pool_, width_, height_};
    return kOk;
}

Result SoftSurface::lock_rect(LockedRect* out, const void* rect, uint32_t /*flags*/) {
    if (faults().surface_lock) return kErrFail;
    if (out == nullptr || rect != nullptr || locked_) return kErrInvalidCall;
    locked_ = true;
    out->pitch = int32_t(width_ * sizeof(uint16_t));
    out->bits = pixels_.get();
    return kOk;
}

Result SoftSurface::unlock_rect() {
    if (!locked_) return kErrInvalidCall;
    locked_ = false;
    return kOk;
}

uint32_t SoftSurface::release() {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// ---- SoftTexture -----------------------------------------------------------------

SoftTexture* SoftTexture::create(uint32_t width, uint32_t height) {
    const size_t texels = size_t(width) * height;
    std::unique_ptr<uint32_t[]> argb = plat::new_array<uint32_t>(texels);
    if (argb == nullptr) return nullptr;
    std::unique_ptr<uint16_t[]> rgb565 = plat::new_array<uint16_t>(texels);
    if (rgb565 == nullptr) return nullptr;
    return plat::new_object<SoftTexture>(width, height, std::move(argb), std::move(rgb565));
}

SoftTexture::SoftTexture(uint32_t width, uint32_t height, std::unique_ptr<uint32_t[]> argb,
                         std::unique_ptr<uint16_t[]> rgb565)
    : width_(width), height_(height), argb_(std::move(argb)), rgb565_(std::move(rgb565)) {}

void SoftTexture::finish() {
    const size_t n = size_t(width_) * height_;
    binary_alpha_ = true;
    for (size_t i = 0; i < n; ++i) {
        rgb565_[i] = pixel::pack_argb(argb_[i]);
        const uint32_t a = argb_[i] >> 24;
        if (a != 0 && a != 255) binary_alpha_ = false;
    }
}

uint32_t SoftTexture::release() {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

// ---- SoftDevice ------------------------------------------------------------------

Result device_create(const PresentParams& params, Device** out) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    if (faults().create_device) return kErrNotAvailable;
    if (params.back_buffer_format != kFmtR5G6B5 && params.back_buffer_format != kFmtUnknown)
        return kErrNotAvailable;
    if (!size_acceptable(params.back_buffer_width, params.back_buffer_height))
        return kErrInvalidCall;
    SoftSurface* back =
        SoftSurface::create(params.back_buffer_width, params.back_buffer_height, kPoolDefault);
    if (back == nullptr) return kErrOutOfMemory;
    std::unique_ptr<uint16_t[]> depth =
        plat::new_array<uint16_t>(size_t(params.back_buffer_width) * params.back_buffer_height);
    SoftDevice* device = depth ? plat::new_object<SoftDevice>(back, std::move(depth)) : nullptr;
    if (device == nullptr) {
        back->release();
        return kErrOutOfMemory;
    }
    *out = device;
    return kOk;
}

SoftDevice::SoftDevice(SoftSurface* back_buffer, std::unique_ptr<uint16_t[]> depth)
    : back_buffer_(back_buffer), depth_(std::move(depth)), width_(back_buffer->width()),
      height_(back_buffer->height()), spans_(span::kernels(span::choose())) {
    viewport_ = Viewport{0, 0, width_, height_, 0.0f, 1.0f};
    state_.world = state_.view = state_.projection = identity();
    state_.material = Material{};
    std::fill_n(depth_.get(), size_t(width_) * height_, uint16_t(0xFFFF));
}

SoftDevice::~SoftDevice() {
    if (texture_ != nullptr) texture_->release();
    back_buffer_->release();
}

uint32_t SoftDevice::release() {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

Result SoftDevice::present(const void*, const void*, plat::Window*, const void*) {
    if (in_scene_) return kErrInvalidCall;
    if (!backend::present_frame(back_buffer_->pixels(), width_, height_,
                                back_buffer_->pitch_pixels()))
        return kErrOutOfMemory;
    return kOk;
}

Result SoftDevice::get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t /*type*/,
                                   Surface** out) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    if (swap_chain != 0 || index != 0) return kErrInvalidCall;
    back_buffer_->add_ref();
    *out = back_buffer_;
    return kOk;
}

Result SoftDevice::get_viewport(Viewport* out) {
    if (faults().get_viewport) return kErrFail;
    if (out == nullptr) return kErrInvalidCall;
    *out = viewport_;
    return kOk;
}

Result SoftDevice::get_display_mode(uint32_t swap_chain, DisplayMode* out) {
    if (out == nullptr || swap_chain != 0) return kErrInvalidCall;
    *out = DisplayMode{width_, height_, 0, kFmtR5G6B5};
    return kOk;
}

Result SoftDevice::create_offscreen_plain_surface(uint32_t width, uint32_t height, Format format,
                                                  Pool pool, Surface** out, void* /*shared*/) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    if (failed(faults().create_surface)) return faults().create_surface;
    if (format != kFmtR5G6B5) return kErrInvalidCall;
    if (width == 0 || height == 0) return kErrInvalidCall;
    if (!size_acceptable(width, height)) return kErrOutOfMemory;
    SoftSurface* surface = SoftSurface::create(width, height, pool);
    if (surface == nullptr) return kErrOutOfMemory;
    *out = surface;
    return kOk;
}

Result SoftDevice::set_transform(TransformState which, const Mat4* matrix) {
    if (matrix == nullptr) return kErrInvalidCall;
    switch (which) {
        case kTsWorld: state_.world = *matrix; break;
        case kTsView: state_.view = *matrix; break;
        case kTsProjection: state_.projection = *matrix; break;
        default: return kErrInvalidCall;
    }
    transform_dirty_ = true;
    return kOk;
}

Result SoftDevice::get_transform(TransformState which, Mat4* out) {
    if (out == nullptr) return kErrInvalidCall;
    switch (which) {
        case kTsWorld: *out = state_.world; break;
        case kTsView: *out = state_.view; break;
        case kTsProjection: *out = state_.projection; break;
        default: return kErrInvalidCall;
    }
    return kOk;
}

Result SoftDevice::set_material(const Material* material) {
    if (material == nullptr) return kErrInvalidCall;
    state_.material = *material;
    return kOk;
}

Result SoftDevice::set_fvf(uint32_t fvf) {
    state_.fvf = fvf;
    return kOk;
}

Result SoftDevice::set_render_state(RenderState which, uint32_t value) {
    switch (which) {
        case kRsZEnable: state_.z_enable = value; break;
        case kRsSrcBlend: state_.src_blend = value; break;
        case kRsDestBlend: state_.dest_blend = value; break;
        case kRsCullMode: state_.cull_mode = value; break;
        case kRsAlphaBlendEnable: state_.alpha_blend = value; break;
        case kRsLighting: state_.lighting = value; break;
        case kRsAmbient: state_.ambient = value; break;
        default: return kErrInvalidCall;
    }
    return kOk;
}

Result SoftDevice::set_texture(uint32_t stage, Texture* texture) {
    if (stage != 0) return kErrInvalidCall;
    if (texture != nullptr) soft(texture)->add_ref();
    if (texture_ != nullptr) texture_->release();
    texture_ = soft(texture);
    return kOk;
}

Result SoftDevice::set_texture_stage_state(uint32_t stage, TextureStageState which,
                                           uint32_t value) {
    if (stage != 0) return kErrInvalidCall;
    switch (which) {
        case kTssColorOp: state_.color_op = value; break;
        case kTssAlphaOp: state_.alpha_op = value; break;
        default: return kErrInvalidCall;
    }
    return kOk;
}

Result SoftDevice::begin_scene() {
    if (in_scene_) return kErrInvalidCall;
    in_scene_ = true;
    return kOk;
}

Result SoftDevice::end_scene() {
    if (!in_scene_) return kErrInvalidCall;
    in_scene_ = false;
    return kOk;
}

// ---- the calls of gfx.h --------------------------------------------------------
// Each goes straight to the software object; the compiler inlines the call.
// draw_primitive_up's is in raster.cpp, next to the drawing.

Result Surface::get_desc(SurfaceDesc* out) { return soft(this)->get_desc(out); }
Result Surface::lock_rect(LockedRect* out, const void* rect, uint32_t flags) {
    return soft(this)->lock_rect(out, rect, flags);
}
Result Surface::unlock_rect() { return soft(this)->unlock_rect(); }
uint32_t Surface::release() { return soft(this)->release(); }
uint32_t Surface::width() const { return soft(this)->width(); }
uint32_t Surface::height() const { return soft(this)->height(); }

uint32_t Texture::release() { return soft(this)->release(); }

Result Device::clear(uint32_t rect_count, const void* rects, uint32_t flags, uint32_t color,
                     float z, uint32_t stencil) {
    return soft(this)->clear(rect_count, rects, flags, color, z, stencil);
}
Result Device::present(const void* source_rect, const void* dest_rect,
                       plat::Window* override_window, const void* dirty_region) {
    return soft(this)->present(source_rect, dest_rect, override_window, dirty_region);
}
Result Device::get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t type, Surface** out) {
    return soft(this)->get_back_buffer(swap_chain, index, type, out);
}
Result Device::get_viewport(Viewport* out) { return soft(this)->get_viewport(out); }
Result Device::get_display_mode(uint32_t swap_chain, DisplayMode* out) {
    return soft(this)->get_display_mode(swap_chain, out);
}
Result Device::create_offscreen_plain_surface(uint32_t width, uint32_t height, Format format,
                                              Pool pool, Surface** out, void* shared_handle) {
    return soft(this)->create_offscreen_plain_surface(width, height, format, pool, out,
                                                      shared_handle);
}
Result Device::set_transform(TransformState state, const Mat4* matrix) {
    return soft(this)->set_transform(state, matrix);
}
Result Device::get_transform(TransformState state, Mat4* out) {
    return soft(this)->get_transform(state, out);
}
Result Device::set_material(const Material* material) { return soft(this)->set_material(material); }
Result Device::set_fvf(uint32_t fvf) { return soft(this)->set_fvf(fvf); }
Result Device::set_render_state(RenderState state, uint32_t value) {
    return soft(this)->set_render_state(state, value);
}
Result Device::set_texture(uint32_t stage, Texture* texture) {
    return soft(this)->set_texture(stage, texture);
}
Result Device::set_texture_stage_state(uint32_t stage, TextureStageState state, uint32_t value) {
    return soft(this)->set_texture_stage_state(stage, state, value);
}
Result Device::begin_scene() { return soft(this)->begin_scene(); }
Result Device::end_scene() { return soft(this)->end_scene(); }
uint32_t Device::release() { return soft(this)->release(); }

}  // namespace gfx
