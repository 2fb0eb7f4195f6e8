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

// One record for the whole process, made on the first call. It is handed out by reference, so a
// fault set through it is seen by the next check in the functions below.
Faults& faults() {
    static Faults f;
    return f;
}

namespace {

// The product is taken in 64 bits because it could wrap in 32: 65536 x 65536 would come out as 0
// and pass for a tiny surface.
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
    // Widened before multiplying, for the same reason as in size_acceptable, which callers are
    // expected to have asked first.
    std::unique_ptr<uint16_t[]> pixels = plat::new_array<uint16_t>(size_t(width) * height);
    if (pixels == nullptr) return nullptr;
    // The pixels belong to a unique_ptr throughout, so they are freed even when the object itself
    // cannot be allocated.
    return plat::new_object<SoftSurface>(width, height, pool, std::move(pixels));
}

SoftSurface::SoftSurface(uint32_t width, uint32_t height, Pool pool,
                         std::unique_ptr<uint16_t[]> pixels)
    : width_(width), height_(height), pool_(pool), pixels_(std::move(pixels)) {}

// A fault that is switched on wins over the argument check and leaves *out untouched. The format
// is a constant because every SoftSurface holds 16-bit 5-6-5 pixels.
Result Surface::get_desc(SurfaceDesc* out) {
    const SoftSurface& s = *soft(this);
    if (faults().surface_get_desc) return kErrFail;
    if (out == nullptr) return kErrInvalidCall;
    *out = SurfaceDesc{kFmtR5G6B5, s.pool_, s.width_, s.height_};
    return kOk;
}

// Locks the whole surface or nothing: a rectangle is refused, and so is a second lock before
// unlock_rect. The flags have no effect.
Result Surface::lock_rect(LockedRect* out, const void* rect, uint32_t /*flags*/) {
    SoftSurface& s = *soft(this);
    if (faults().surface_lock) return kErrFail;
    if (out == nullptr || rect != nullptr || s.locked_) return kErrInvalidCall;
    s.locked_ = true;
    // In bytes, whereas present_frame counts its pitch in pixels: a surface 1024 wide gives 2048
    // here.
    out->pitch = int32_t(s.width_ * sizeof(uint16_t));
    // The surface's own storage, not a copy: what the caller writes is in the surface at once, and
    // the pointer is good only while the surface lives.
    out->bits = s.pixels_.get();
    return kOk;
}

Result Surface::unlock_rect() {
    SoftSurface& s = *soft(this);
    if (!s.locked_) return kErrInvalidCall;
    // Nothing to copy back, since the caller wrote straight into the pixels; only the flag has to
    // go.
    s.locked_ = false;
    return kOk;
}

uint32_t Surface::release() {
    SoftSurface* s = soft(this);
    // Kept in a local because the count is gone with the object once it is deleted.
    const uint32_t left = --s->refs_;
    if (left == 0) delete s;
    return left;
}

uint32_t Surface::width() const { return soft(this)->width_; }
uint32_t Surface::height() const { return soft(this)->height_; }

// ---- SoftTexture -----------------------------------------------------------------

SoftTexture* SoftTexture::create(uint32_t width, uint32_t height) {
    const size_t texels = size_t(width) * height;
    std::unique_ptr<uint32_t[]> argb = plat::new_array<uint32_t>(texels);
    if (argb == nullptr) return nullptr;
    // If this second array fails, the first is freed by its unique_ptr on the way out.
    std::unique_ptr<uint16_t[]> rgb565 = plat::new_array<uint16_t>(texels);
    if (rgb565 == nullptr) return nullptr;
    return plat::new_object<SoftTexture>(width, height, std::move(argb), std::move(rgb565));
}

SoftTexture::SoftTexture(uint32_t width, uint32_t height, std::unique_ptr<uint32_t[]> argb,
                         std::unique_ptr<uint16_t[]> rgb565)
    : width_(width), height_(height), argb_(std::move(argb)), rgb565_(std::move(rgb565)) {}

// Derives the 5-6-5 copy and binary_alpha_ from argb_, so it has to run after the texels are
// filled in, and again whenever they change.
void SoftTexture::finish() {
    const size_t n = size_t(width_) * height_;
    binary_alpha_ = true;
    for (size_t i = 0; i < n; ++i) {
        rgb565_[i] = pixel::pack_argb(argb_[i]);
        const uint32_t a = argb_[i] >> 24;
        // Alpha is the top byte: 0x80FF0000 gives 128, neither clear nor opaque, and one such
        // texel settles the flag. The loop still runs on, as the remaining texels need converting.
        if (a != 0 && a != 255) binary_alpha_ = false;
    }
}

uint32_t Texture::release() {
    SoftTexture* t = soft(this);
    const uint32_t left = --t->refs_;
    if (left == 0) delete t;
    return left;
}

// ---- SoftDevice ------------------------------------------------------------------

Result device_create(const PresentParams& params, Device** out) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    if (faults().create_device) return kErrNotAvailable;
    // An unknown format means the caller leaves the choice to the device, which has just the one.
    if (params.back_buffer_format != kFmtR5G6B5 && params.back_buffer_format != kFmtUnknown)
        return kErrNotAvailable;
    if (!size_acceptable(params.back_buffer_width, params.back_buffer_height))
        return kErrInvalidCall;
    SoftSurface* back =
        SoftSurface::create(params.back_buffer_width, params.back_buffer_height, kPoolDefault);
    if (back == nullptr) return kErrOutOfMemory;
    std::unique_ptr<uint16_t[]> depth =
        plat::new_array<uint16_t>(size_t(params.back_buffer_width) * params.back_buffer_height);
    // Without a depth buffer no device is tried, so both failures meet in the one cleanup below.
    SoftDevice* device = depth ? plat::new_object<SoftDevice>(back, std::move(depth)) : nullptr;
    if (device == nullptr) {
        // The back buffer is a counted raw pointer and the device that would have taken it over
        // does not exist, so it must be released by hand; the depth buffer frees itself.
        back->release();
        return kErrOutOfMemory;
    }
    *out = device;
    return kOk;
}

// Takes over the caller's reference to the back buffer without counting it up; the destructor
// gives it back. The span kernels are chosen once here and stay for the device's life.
SoftDevice::SoftDevice(SoftSurface* back_buffer, std::unique_ptr<uint16_t[]> depth)
    : back_buffer_(back_buffer), depth_(std::move(depth)), width_(back_buffer->width()),
      height_(back_buffer->height()), spans_(span::kernels(span::choose())) {
    viewport_ = Viewport{0, 0, width_, height_, 0.0f, 1.0f};
    state_.world = state_.view = state_.projection = identity();
    state_.material = Material{};
    // Gives every depth entry a defined value, the largest 16 bits can hold, before anything is
    // drawn.
    std::fill_n(depth_.get(), size_t(width_) * height_, uint16_t(0xFFFF));
}

SoftDevice::~SoftDevice() {
    if (texture_ != nullptr) texture_->release();
    // Drops only the device's own reference: a caller still holding the surface from
    // get_back_buffer keeps it alive beyond the device.
    back_buffer_->release();
}

uint32_t Device::release() {
    SoftDevice* d = soft(this);
    const uint32_t left = --d->refs_;
    if (left == 0) delete d;
    return left;
}

// Refused between begin_scene and end_scene. The whole back buffer is handed over whatever the
// four arguments say, and the call may block until the display's next refresh.
Result Device::present(const void*, const void*, plat::Window*, const void*) {
    SoftDevice& d = *soft(this);
    if (d.in_scene_) return kErrInvalidCall;
    // False comes back only when the scaler for a new window size could not be allocated. A
    // missing window or a frame of another size counts as success.
    if (!backend::present_frame(d.back_buffer_->pixels(), d.width_, d.height_,
                                d.back_buffer_->pitch_pixels()))
        return kErrOutOfMemory;
    return kOk;
}

Result Device::get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t /*type*/,
                               Surface** out) {
    SoftDevice& d = *soft(this);
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    if (swap_chain != 0 || index != 0) return kErrInvalidCall;
    // The caller gets a reference of its own and must release it.
    d.back_buffer_->add_ref();
    *out = d.back_buffer_;
    return kOk;
}

Result Device::get_viewport(Viewport* out) {
    if (faults().get_viewport) return kErrFail;
    if (out == nullptr) return kErrInvalidCall;
    *out = soft(this)->viewport_;
    return kOk;
}

// Reports the back buffer's size, not the resolution of the monitor.
Result Device::get_display_mode(uint32_t swap_chain, DisplayMode* out) {
    const SoftDevice& d = *soft(this);
    if (out == nullptr || swap_chain != 0) return kErrInvalidCall;
    *out = DisplayMode{d.width_, d.height_, 0, kFmtR5G6B5};
    return kOk;
}

Result Device::create_offscreen_plain_surface(uint32_t width, uint32_t height, Format format,
                                              Pool pool, Surface** out, void* /*shared*/) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    // This fault is a result code rather than a switch, so a test picks which error the caller
    // sees.
    if (failed(faults().create_surface)) return faults().create_surface;
    if (format != kFmtR5G6B5) return kErrInvalidCall;
    if (width == 0 || height == 0) return kErrInvalidCall;
    // Zero sides were turned away above, so only an excessive size fails here. It is reported as
    // lack of memory, while device_create calls the same case an invalid call.
    if (!size_acceptable(width, height)) return kErrOutOfMemory;
    SoftSurface* surface = SoftSurface::create(width, height, pool);
    if (surface == nullptr) return kErrOutOfMemory;
    *out = surface;
    return kOk;
}

Result Device::set_transform(TransformState which, const Mat4* matrix) {
    SoftDevice& d = *soft(this);
    if (matrix == nullptr) return kErrInvalidCall;
    switch (which) {
        case kTsWorld: d.state_.world = *matrix; break;
        case kTsView: d.state_.view = *matrix; break;
        case kTsProjection: d.state_.projection = *matrix; break;
        default: return kErrInvalidCall;
    }
    // Reached only when a matrix was really stored; an unknown transform returns earlier and
    // leaves state and flag alone.
    d.transform_dirty_ = true;
    return kOk;
}

Result Device::get_transform(TransformState which, Mat4* out) {
    const SoftDevice::State& state = soft(this)->state_;
    if (out == nullptr) return kErrInvalidCall;
    switch (which) {
        case kTsWorld: *out = state.world; break;
        case kTsView: *out = state.view; break;
        case kTsProjection: *out = state.projection; break;
        default: return kErrInvalidCall;
    }
    return kOk;
}

Result Device::set_material(const Material* material) {
    if (material == nullptr) return kErrInvalidCall;
    soft(this)->state_.material = *material;
    return kOk;
}

Result Device::set_fvf(uint32_t fvf) {
    soft(this)->state_.fvf = fvf;
    return kOk;
}

// Stores the value as it comes, without a range check; a state not listed changes nothing and is
// an invalid call.
Result Device::set_render_state(RenderState which, uint32_t value) {
    SoftDevice::State& state = soft(this)->state_;
    switch (which) {
        case kRsZEnable: state.z_enable = value; break;
        case kRsSrcBlend: state.src_blend = value; break;
        case kRsDestBlend: state.dest_blend = value; break;
        case kRsCullMode: state.cull_mode = value; break;
        case kRsAlphaBlendEnable: state.alpha_blend = value; break;
        case kRsLighting: state.lighting = value; break;
        case kRsAmbient: state.ambient = value; break;
        default: return kErrInvalidCall;
    }
    return kOk;
}

Result Device::set_texture(uint32_t stage, Texture* texture) {
    SoftDevice& d = *soft(this);
    if (stage != 0) return kErrInvalidCall;
    // Counted up before the old texture is released: when the bound texture is set again and the
    // device holds its last reference, the other order would delete it first. A null texture just
    // unbinds.
    if (texture != nullptr) soft(texture)->add_ref();
    if (d.texture_ != nullptr) d.texture_->release();
    d.texture_ = soft(texture);
    return kOk;
}

Result Device::set_texture_stage_state(uint32_t stage, TextureStageState which, uint32_t value) {
    SoftDevice::State& state = soft(this)->state_;
    if (stage != 0) return kErrInvalidCall;
    switch (which) {
        case kTssColorOp: state.color_op = value; break;
        case kTssAlphaOp: state.alpha_op = value; break;
        default: return kErrInvalidCall;
    }
    return kOk;
}

// Scenes do not nest: begin_scene and end_scene must alternate, and in_scene_ is also what makes
// present refuse a half-drawn frame.
Result Device::begin_scene() {
    SoftDevice& d = *soft(this);
    if (d.in_scene_) return kErrInvalidCall;
    d.in_scene_ = true;
    return kOk;
}

Result Device::end_scene() {
    SoftDevice& d = *soft(this);
    if (!d.in_scene_) return kErrInvalidCall;
    d.in_scene_ = false;
    return kOk;
}

}  // namespace gfx
