// The game's device, surfaces and textures over IDirect3DDevice9. Our result
// codes are Direct3D's HRESULTs, so its answers pass through as they are;
// only where Direct3D would take a request our software device refuses (a
// surface of another format or of an absurd size) is it refused the same way
// first, so that the game takes the same path on every build.
#include <algorithm>
#include <cstring>

#include "platform/gfx/keyed_image.h"
#include "platform/gfx/win32/d3d9_objects.h"
#include "platform/gfx/win32/frame_dump.h"
#include "platform/memory.h"

namespace gfx {

using win32::Win32Device;
using win32::Win32Surface;
using win32::Win32Texture;

namespace {

// The casts check nothing at run time: every object handed to these methods must be one this
// backend made.
Win32Device* self(Device* d) { return static_cast<Win32Device*>(d); }
Win32Surface* self(Surface* s) { return static_cast<Win32Surface*>(s); }
const Win32Surface* self(const Surface* s) { return static_cast<const Win32Surface*>(s); }
Win32Texture* self(Texture* t) { return static_cast<Win32Texture*>(t); }

// The same limits as the software device's: larger surfaces are refused
// before Direct3D is asked (Wine would promise even 100000 x 100000).
constexpr uint32_t kMaxSurfaceSide = 16384;
// The area limit is stricter than the side limit: at the full width of 16384 it leaves room for
// 4096 rows.
constexpr uint64_t kMaxSurfacePixels = uint64_t(64) << 20;

// Mat4{} zeroes all the elements, so only the diagonal is left to set. A new device starts with
// three of these, which are Direct3D's own starting transforms, so get_transform agrees with it
// before the first set_transform.
Mat4 identity() {
    Mat4 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

}  // namespace

// ---- Surface -----------------------------------------------------------------

Result Surface::get_desc(SurfaceDesc* out) {
    if (out == nullptr) return kErrInvalidCall;
    D3DSURFACE_DESC desc;
    // The answer goes into a local first, so *out keeps its old value when Direct3D fails.
    const HRESULT hr = self(this)->d3d()->GetDesc(&desc);
    if (FAILED(hr)) return hr;
    *out = SurfaceDesc{Format(desc.Format), Pool(desc.Pool), desc.Width, desc.Height};
    return kOk;
}

// A null rect locks the whole surface. The caller must step from row to row by the returned pitch,
// which can be larger than the width in bytes, and must call unlock_rect when done.
Result Surface::lock_rect(LockedRect* out, const void* rect, uint32_t flags) {
    if (out == nullptr) return kErrInvalidCall;
    D3DLOCKED_RECT locked;
    const HRESULT hr = self(this)->d3d()->LockRect(&locked, static_cast<const RECT*>(rect), flags);
    if (FAILED(hr)) return hr;
    out->pitch = locked.Pitch;
    out->bits = locked.pBits;
    return kOk;
}

Result Surface::unlock_rect() { return self(this)->d3d()->UnlockRect(); }

uint32_t Surface::release() {
    Win32Surface* s = self(this);
    // The new count is kept in a local because s, and refs_ with it, is gone after the delete.
    const uint32_t left = --s->refs_;
    if (left == 0) delete s;
    return left;
}

// Both sizes are the ones given at construction; Direct3D is not asked again.
uint32_t Surface::width() const { return self(this)->width_; }
uint32_t Surface::height() const { return self(this)->height_; }

// ---- Texture -----------------------------------------------------------------

uint32_t Texture::release() {
    Win32Texture* t = self(this);
    const uint32_t left = --t->refs_;
    if (left == 0) delete t;
    return left;
}

// Our own image loader on our own BMP decoder, as on every build: the texels
// go into an A8R8G8B8 texture through LockRect.
Result texture_create_from_file(Device* device, const char* file_name, uint32_t /*width*/,
                                uint32_t /*height*/, uint32_t /*mip_levels*/, uint32_t /*usage*/,
                                Format /*format*/, Pool /*pool*/, uint32_t /*filter*/,
                                uint32_t /*mip_filter*/, uint32_t color_key, Texture** out) {
    DecodedImage image;
    // Loading comes before any Direct3D object is made, so a failure here leaves nothing to
    // release.
    const Result loaded = load_texture_image(device, file_name, color_key, out, &image);
    if (failed(loaded)) return loaded;

    IDirect3DTexture9* texture = nullptr;
    // The size comes from the decoded image, not from the caller. One level in the managed pool
    // can be locked directly, and Direct3D restores it by itself after a lost device.
    HRESULT hr = self(device)->d3d()->CreateTexture(
        image.width, image.height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    if (FAILED(hr)) return hr;
    D3DLOCKED_RECT locked;
    hr = texture->LockRect(0, &locked, nullptr, 0);
    if (FAILED(hr)) {
        texture->Release();
        return hr;
    }
    const uint32_t* texel = image.argb.data();
    for (uint32_t y = 0; y < image.height; ++y) {
        // Rows are found by the pitch, since Direct3D may pad them, while the decoded texels are
        // packed. With a width of 100 and a pitch of 512, row 2 starts at byte 1024 of the texture
        // but at texel 200 of the image.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.pBits) +
                                                    size_t(y) * size_t(locked.Pitch));
        std::copy_n(texel, image.width, row);
        texel += image.width;
    }
    texture->UnlockRect(0);

    // The wrapper takes over the reference CreateTexture gave. If it cannot be allocated, no
    // destructor will drop that reference, so it is released here.
    Win32Texture* made = plat::new_object<Win32Texture>(texture);
    if (made == nullptr) {
        texture->Release();
        return kErrOutOfMemory;
    }
    *out = made;
    return kOk;
}

// ---- Device ------------------------------------------------------------------

win32::Win32Device::Win32Device(IDirect3DDevice9* device, Win32Surface* back_buffer, bool windowed)
    : device_(device), back_buffer_(back_buffer), windowed_(windowed), world_(identity()),
      view_(identity()), projection_(identity()) {}

win32::Win32Device::~Win32Device() {
    // The textures and surfaces the game still holds keep their Direct3D
    // objects; the device goes once they are released too.
    back_buffer_->release();
    device_->Release();
}

// The last release runs the destructor, which drops the device's own reference to the back buffer.
// A back buffer the game still holds from get_back_buffer outlives it.
uint32_t Device::release() {
    Win32Device* d = self(this);
    const uint32_t left = --d->refs_;
    if (left == 0) delete d;
    return left;
}

Result Device::clear(uint32_t rect_count, const void* rects, uint32_t flags, uint32_t color,
                     float z, uint32_t stencil) {
    return self(this)->d3d()->Clear(rect_count, static_cast<const D3DRECT*>(rects), flags, color, z,
                                    stencil);
}

// The count goes up before the dump hook sees it, so the first call is frame 1, and a Present that
// fails still uses up its number. A null override_window makes Direct3D present to the window
// chosen at creation.
Result Device::present(const void* source_rect, const void* dest_rect,
                       plat::Window* override_window, const void* dirty_region) {
    Win32Device* d = self(this);
    // With the flip swap effect the back buffer is undefined after Present:
    // a frame the test hook asks for is read before.
    win32::frame_dump::after_drawing(d->d3d(), d->back_buffer_->d3d(), ++d->presents_);
    return d->d3d()->Present(
        static_cast<const RECT*>(source_rect), static_cast<const RECT*>(dest_rect),
        override_window != nullptr ? plat::win32::window_handle(override_window) : nullptr,
        static_cast<const RGNDATA*>(dirty_region));
}

Result Device::get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t /*type*/,
                               Surface** out) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    // Just the first buffer of the first swap chain is wrapped. *out is already null here, so a
    // refused request leaves no stale pointer.
    if (swap_chain != 0 || index != 0) return kErrInvalidCall;
    Win32Surface* back = self(this)->back_buffer_;
    // The caller gets its own reference and must release it. Repeated calls return the same
    // object.
    back->add_ref();
    *out = back;
    return kOk;
}

Result Device::get_viewport(Viewport* out) {
    if (out == nullptr) return kErrInvalidCall;
    D3DVIEWPORT9 v;
    const HRESULT hr = self(this)->d3d()->GetViewport(&v);
    if (FAILED(hr)) return hr;
    *out = Viewport{v.X, v.Y, v.Width, v.Height, v.MinZ, v.MaxZ};
    return kOk;
}

Result Device::get_display_mode(uint32_t swap_chain, DisplayMode* out) {
    if (out == nullptr) return kErrInvalidCall;
    Win32Device* d = self(this);
    D3DDISPLAYMODE mode;
    // Direct3D is asked even in a window: a bad swap chain still fails, and the refresh rate is
    // needed. With a 1920 x 1080 desktop at 60 Hz and a 1024 x 768 back buffer, the answer is 1024
    // x 768 at 60 Hz in R5G6B5.
    const HRESULT hr = d->d3d()->GetDisplayMode(swap_chain, &mode);
    if (FAILED(hr)) return hr;
    *out = DisplayMode{mode.Width, mode.Height, mode.RefreshRate, Format(mode.Format)};
    // In a window the desktop's mode is not the game's: the game draws its
    // 16-bit pictures in the back buffer's size and format.
    if (d->windowed_) {
        *out = DisplayMode{d->back_buffer_->width(), d->back_buffer_->height(), mode.RefreshRate,
                           kFmtR5G6B5};
    }
    return kOk;
}

Result Device::create_offscreen_plain_surface(uint32_t width, uint32_t height, Format format,
                                              Pool pool, Surface** out, void* /*shared*/) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    // This check comes before the size limits, so a request that is both oversized and of another
    // format gets kErrInvalidCall.
    if (format != kFmtR5G6B5 || width == 0 || height == 0) return kErrInvalidCall;
    // 20000 x 10 fails on its side; 16384 x 4097 passes both sides but has 67,125,248 pixels, over
    // the limit of 67,108,864.
    if (width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        uint64_t(width) * height > kMaxSurfacePixels)
        return kErrOutOfMemory;
    IDirect3DSurface9* surface = nullptr;
    const HRESULT hr = self(this)->d3d()->CreateOffscreenPlainSurface(
        width, height, D3DFMT_R5G6B5, D3DPOOL(pool), &surface, nullptr);
    if (FAILED(hr)) return hr;
    // As with textures, the new wrapper owns the reference, and a failed allocation gives it back.
    Win32Surface* made = plat::new_object<Win32Surface>(surface, width, height);
    if (made == nullptr) {
        surface->Release();
        return kErrOutOfMemory;
    }
    *out = made;
    return kOk;
}

Result Device::set_transform(TransformState which, const Mat4* matrix) {
    if (matrix == nullptr) return kErrInvalidCall;
    Win32Device* d = self(this);
    // Choosing the copy first also filters the states: one without a copy is refused before
    // Direct3D sees it, since get_transform could not answer for it.
    Mat4* kept = which == kTsWorld        ? &d->world_
                 : which == kTsView       ? &d->view_
                 : which == kTsProjection ? &d->projection_
                                          : nullptr;
    if (kept == nullptr) return kErrInvalidCall;
    D3DMATRIX m;
    // The bytes are copied unconverted, so Mat4 must keep the layout of D3DMATRIX: sixteen floats,
    // row by row.
    std::memcpy(&m, matrix, sizeof m);
    const HRESULT hr = d->d3d()->SetTransform(D3DTRANSFORMSTATETYPE(which), &m);
    // The copy changes only once Direct3D has accepted the matrix, so the two stay in step.
    if (SUCCEEDED(hr)) *kept = *matrix;
    return hr;
}

Result Device::get_transform(TransformState which, Mat4* out) {
    if (out == nullptr) return kErrInvalidCall;
    Win32Device* d = self(this);
    switch (which) {
        case kTsWorld: *out = d->world_; break;
        case kTsView: *out = d->view_; break;
        case kTsProjection: *out = d->projection_; break;
        default: return kErrInvalidCall;
    }
    return kOk;
}

Result Device::set_material(const Material* material) {
    if (material == nullptr) return kErrInvalidCall;
    // Equal sizes keep the copy within bounds; the fields must also stay in Direct3D's order.
    static_assert(sizeof(D3DMATERIAL9) == sizeof(Material));
    D3DMATERIAL9 m;
    std::memcpy(&m, material, sizeof m);
    return self(this)->d3d()->SetMaterial(&m);
}

Result Device::set_fvf(uint32_t fvf) { return self(this)->d3d()->SetFVF(fvf); }

Result Device::set_render_state(RenderState which, uint32_t value) {
    return self(this)->d3d()->SetRenderState(D3DRENDERSTATETYPE(which), value);
}

// A null texture empties the stage. Direct3D holds its own reference to a texture that is set, so
// the game may release its object while the stage still uses it.
Result Device::set_texture(uint32_t stage, Texture* texture) {
    IDirect3DTexture9* t = texture != nullptr ? self(texture)->d3d() : nullptr;
    return self(this)->d3d()->SetTexture(stage, t);
}

Result Device::set_texture_stage_state(uint32_t stage, TextureStageState which, uint32_t value) {
    return self(this)->d3d()->SetTextureStageState(stage, D3DTEXTURESTAGESTATETYPE(which), value);
}

Result Device::begin_scene() { return self(this)->d3d()->BeginScene(); }
Result Device::end_scene() { return self(this)->d3d()->EndScene(); }

// The count is of primitives, not vertices: two triangles take six vertices as a list but four as
// a strip. Direct3D has finished with the vertex memory when the call returns, so the caller may
// reuse it.
Result Device::draw_primitive_up(PrimitiveType type, uint32_t primitive_count, const void* vertices,
                                 uint32_t stride) {
    return self(this)->d3d()->DrawPrimitiveUP(D3DPRIMITIVETYPE(type), primitive_count, vertices,
                                              stride);
}

}  // namespace gfx
