// The software device that the SDL2, headless, browser and null backends share:
// fixed-function transform and lighting as the game uses it, a rasterizer for
// triangle lists and point lists, a lockable R5G6B5 back buffer and a 16-bit
// depth buffer.
//
// SoftDevice, SoftSurface and SoftTexture hold the software implementation's
// data of the game's Device, Surface and Texture (gfx.h). The calls are
// declared once, in gfx.h, and defined here for these types (device.cpp, and
// raster.cpp for clearing and drawing): each definition reaches its data
// through soft(), a cast the compiler folds away, so nothing is forwarded and
// nothing is virtual. Tests and backends that build on this device reach its
// buffers and state through soft() too.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/gfx.h"

namespace gfx {

class SoftDevice;

// A surface in memory, row by row from the top.
class SoftSurface final : public Surface {
public:
    // A black surface; null when memory is short.
    static SoftSurface* create(uint32_t width, uint32_t height, Pool pool);
    SoftSurface(uint32_t width, uint32_t height, Pool pool, std::unique_ptr<uint16_t[]> pixels);
    uint32_t add_ref() { return ++refs_; }
    uint16_t* pixels() { return pixels_.get(); }
    const uint16_t* pixels() const { return pixels_.get(); }
    uint32_t pitch_pixels() const { return width_; }
    bool locked() const { return locked_; }

private:
    friend class Surface;  // its calls (device.cpp)
    ~SoftSurface() = default;
    uint32_t width_;
    uint32_t height_;
    Pool pool_;
    uint32_t refs_ = 1;
    bool locked_ = false;
    std::unique_ptr<uint16_t[]> pixels_;
};

// A texture in memory.
class SoftTexture final : public Texture {
public:
    // Texels are kept twice, row by row from the top: as 0xAARRGGBB for
    // blending and modulation, and already packed to R5G6B5 for the common
    // case of an unmodulated, opaque texel. Null when memory is short.
    static SoftTexture* create(uint32_t width, uint32_t height);
    SoftTexture(uint32_t width, uint32_t height, std::unique_ptr<uint32_t[]> argb,
                std::unique_ptr<uint16_t[]> rgb565);
    uint32_t add_ref() { return ++refs_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t* argb() { return argb_.get(); }
    const uint32_t* argb() const { return argb_.get(); }
    uint16_t* rgb565() { return rgb565_.get(); }
    const uint16_t* rgb565() const { return rgb565_.get(); }
    // Fills rgb565 from argb; call after writing the texels.
    void finish();
    // True when every texel is either fully transparent or fully opaque, as
    // colour-keyed images are.
    bool binary_alpha() const { return binary_alpha_; }

private:
    friend class Texture;  // its calls (device.cpp)
    ~SoftTexture() = default;
    uint32_t width_;
    uint32_t height_;
    uint32_t refs_ = 1;
    bool binary_alpha_ = true;
    std::unique_ptr<uint32_t[]> argb_;
    std::unique_ptr<uint16_t[]> rgb565_;
};

// Largest surface or texture side the layer accepts, and the largest pixel
// count; bigger requests are refused instead of allocated.
constexpr uint32_t kMaxSurfaceSide = 16384;
constexpr uint64_t kMaxSurfacePixels = uint64_t(64) << 20;

namespace raster {
class Pipeline;
}  // namespace raster
namespace span {
struct Kernels;
}  // namespace span

class SoftDevice final : public Device {
public:
    // Takes over the back buffer's reference and a depth buffer of its size.
    SoftDevice(SoftSurface* back_buffer, std::unique_ptr<uint16_t[]> depth);
    uint32_t add_ref() { return ++refs_; }
    SoftSurface* back_buffer() { return back_buffer_; }
    const uint16_t* depth_buffer() const { return depth_.get(); }
    bool in_scene() const { return in_scene_; }
    // Pairs of triangles drawn as one rectangle since the device was made.
    uint64_t rectangle_quads() const { return rectangle_quads_; }

    // The fixed-function state, as the setters leave it.
    struct State {
        Mat4 world, view, projection;
        Material material;
        uint32_t fvf = 0;
        uint32_t z_enable = kZTrue;
        uint32_t src_blend = kBlendOne;
        uint32_t dest_blend = kBlendZero;
        uint32_t cull_mode = kCullCcw;
        uint32_t alpha_blend = 0;
        uint32_t lighting = 1;
        uint32_t ambient = 0;
        uint32_t color_op = kTopModulate;
        uint32_t alpha_op = kTopSelectArg1;
    };
    const State& state() const { return state_; }

private:
    ~SoftDevice();
    // Its calls (device.cpp, raster.cpp) and the rasterizer (raster.cpp)
    // draw with the state and into the buffers.
    friend class Device;
    friend class raster::Pipeline;
    // Clears columns x0 .. x1 - 1 of rows y0 .. y1 - 1 of the buffers flags
    // names.
    void fill_rect(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1, uint32_t flags,
                   uint16_t pixel, uint16_t depth);

    uint32_t refs_ = 1;
    SoftSurface* back_buffer_;
    std::unique_ptr<uint16_t[]> depth_;
    uint32_t width_;
    uint32_t height_;
    Viewport viewport_;
    State state_;
    SoftTexture* texture_ = nullptr;
    bool in_scene_ = false;
    bool transform_dirty_ = true;
    uint64_t rectangle_quads_ = 0;
    Mat4 world_view_projection_;
    const span::Kernels* spans_;  // chosen once for this processor
};

// The software object behind one of gfx.h's, of a device made by
// device_create; null stays null.
inline SoftDevice* soft(Device* device) { return static_cast<SoftDevice*>(device); }
inline SoftSurface* soft(Surface* surface) { return static_cast<SoftSurface*>(surface); }
inline SoftTexture* soft(Texture* texture) { return static_cast<SoftTexture*>(texture); }
inline const SoftDevice* soft(const Device* device) {
    return static_cast<const SoftDevice*>(device);
}
inline const SoftSurface* soft(const Surface* surface) {
    return static_cast<const SoftSurface*>(surface);
}
inline const SoftTexture* soft(const Texture* texture) {
    return static_cast<const SoftTexture*>(texture);
}

// Makes the shared device for graphics_create_device (graphics.cpp);
// kErrOutOfMemory when its buffers do not fit in memory.
Result device_create(const PresentParams& params, Device** out);

// A device with a width x height R5G6B5 back buffer and nothing else asked
// for, without a window: what the tests, benchmarks and fuzz targets draw on.
inline Result device_create(uint32_t width, uint32_t height, Device** out) {
    PresentParams params{};
    params.back_buffer_width = width;
    params.back_buffer_height = height;
    params.back_buffer_format = kFmtR5G6B5;
    return device_create(params, out);
}
inline Result device_create(uint32_t width, uint32_t height, SoftDevice** out) {
    Device* device = nullptr;
    const Result result = device_create(width, height, out != nullptr ? &device : nullptr);
    if (out != nullptr) *out = soft(device);
    return result;
}

}  // namespace gfx
