// The device, its surfaces and textures over the real Direct3D 9: each of the
// game's objects holds its Direct3D object and a count of the game's
// references, and answers the calls of platform/gfx/gfx.h with Direct3D's own
// results.
#pragma once

#include <d3d9.h>
#include <windows.h>

#include <cstdint>

#include "platform/gfx/gfx.h"
#include "platform/ref_count.h"
#include "platform/window/win32/win32_window.h"

namespace gfx::win32 {

class Win32Surface final : public Surface, public plat::RefCounted<Win32Surface> {
public:
    // Takes over one reference to surface.
    Win32Surface(IDirect3DSurface9* surface, uint32_t width, uint32_t height)
        : surface_(surface), width_(width), height_(height) {}
    IDirect3DSurface9* d3d() const { return surface_; }

private:
    friend class gfx::Surface;
    friend class plat::RefCounted<Win32Surface>;
    ~Win32Surface() { surface_->Release(); }
    IDirect3DSurface9* surface_;
    uint32_t width_;
    uint32_t height_;
};

class Win32Texture final : public Texture, public plat::RefCounted<Win32Texture> {
public:
    explicit Win32Texture(IDirect3DTexture9* texture) : texture_(texture) {}
    IDirect3DTexture9* d3d() const { return texture_; }

private:
    friend class gfx::Texture;
    friend class plat::RefCounted<Win32Texture>;
    ~Win32Texture() { texture_->Release(); }
    IDirect3DTexture9* texture_;
};

class Win32Device final : public Device, public plat::RefCounted<Win32Device> {
public:
    // Takes over one reference to device and to back_buffer.
    Win32Device(IDirect3DDevice9* device, Win32Surface* back_buffer, bool windowed);
    IDirect3DDevice9* d3d() const { return device_; }

private:
    friend class gfx::Device;
    friend class plat::RefCounted<Win32Device>;
    ~Win32Device();
    IDirect3DDevice9* device_;
    Win32Surface* back_buffer_;
    bool windowed_;
    uint32_t presents_ = 0;
    // The transforms as last set: a pure device cannot be asked for them.
    Mat4 world_, view_, projection_;
};

}  // namespace gfx::win32
