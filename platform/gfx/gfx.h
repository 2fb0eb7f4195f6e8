// Graphics of the platform layer: a small Direct3D 9 style interface.
//
// The graphics object (adapters, modes, capabilities, the device checks and
// device creation) answers what the backend's adapters are: the SDL2 backend
// reports the real displays, the headless backend what it is configured to.
//
// The device, its surfaces and textures are declared here as the game sees
// them: calls only, no data. A backend either uses the shared software device
// (platform/gfx/soft/device.h: a rasterizer drawing into a lockable R5G6B5 back
// buffer with a 16-bit depth buffer, of which only presenting the finished
// frame differs per backend) or supplies these classes itself, derived from
// them, together with every call below that makes them. Either way each call
// is declared here only: its one definition, for the derived class that holds
// the data, is the implementation's (soft/device.cpp, win32/device_win32.cpp),
// and no call is virtual. What a backend supplies is listed in
// platform/gfx/backend.h.
#pragma once

#include <cstdint>

#include "platform/gfx/matrix_types.h"
#include "platform/result.h"
#include "platform/window/window.h"

namespace gfx {

// ---- results ---------------------------------------------------------------
// kOk, kErrFail, kErrOutOfMemory, kErrInvalidParam and failed() are shared by
// the whole layer (platform/result.h); the codes below are this area's own.
using namespace plat::result;
constexpr Result kErrOutOfVideoMemory = int32_t(0x8876017Cu);
constexpr Result kErrNotAvailable = int32_t(0x8876086Au);
constexpr Result kErrInvalidCall = int32_t(0x8876086Cu);

constexpr uint32_t kSdkVersion = 31;

// ---- formats, device types, capabilities ------------------------------------
enum Format : uint32_t {
    kFmtUnknown = 0,
    kFmtX8R8G8B8 = 22,
    kFmtR5G6B5 = 23,
    kFmtX1R5G5B5 = 24,
    kFmtA1R5G5B5 = 25,
    kFmtD32 = 71,
    kFmtD15S1 = 73,
    kFmtD24S8 = 75,
    kFmtD24X8 = 77,
    kFmtD24X4S4 = 79,
    kFmtD16 = 80,
};

enum DeviceType : uint32_t { kDevHal = 1, kDevRef = 2, kDevSw = 3 };

constexpr uint32_t kDevCapsHwTransformAndLight = 0x10000;
constexpr uint32_t kDevCapsPureDevice = 0x100000;

constexpr uint32_t kCreatePureDevice = 0x10;
constexpr uint32_t kCreateSoftwareVertexProcessing = 0x20;
constexpr uint32_t kCreateHardwareVertexProcessing = 0x40;
constexpr uint32_t kCreateMixedVertexProcessing = 0x80;

constexpr uint32_t kUsageDepthStencil = 2;
constexpr uint32_t kResourceSurface = 1;

struct AdapterIdentifier {
    char description[512];
};

struct DisplayMode {
    uint32_t width;
    uint32_t height;
    uint32_t refresh_rate;
    Format format;
};

struct Caps {
    uint32_t dev_caps;
};

constexpr uint32_t kSwapEffectFlip = 2;
constexpr uint32_t kPresentFlagLockableBackBuffer = 1;

struct PresentParams {
    uint32_t back_buffer_width;
    uint32_t back_buffer_height;
    Format back_buffer_format;
    uint32_t back_buffer_count;
    uint32_t multisample_type;
    uint32_t multisample_quality;
    uint32_t swap_effect;
    plat::Window* device_window;
    int32_t windowed;
    int32_t enable_auto_depth_stencil;
    Format auto_depth_stencil_format;
    uint32_t flags;
    uint32_t refresh_rate;
    uint32_t presentation_interval;
};

// ---- device state values ----------------------------------------------------
struct Color4 {
    float r, g, b, a;
};

struct Material {
    Color4 diffuse;
    Color4 ambient;
    Color4 specular;
    Color4 emissive;
    float power;
};

struct Viewport {
    uint32_t x, y, width, height;
    float min_z, max_z;
};

enum TransformState : uint32_t { kTsView = 2, kTsProjection = 3, kTsWorld = 256 };

enum RenderState : uint32_t {
    kRsZEnable = 7,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsAlphaBlendEnable = 27,
    kRsLighting = 137,
    kRsAmbient = 139,
};

constexpr uint32_t kZFalse = 0, kZTrue = 1;
constexpr uint32_t kBlendZero = 1, kBlendOne = 2, kBlendSrcAlpha = 5, kBlendInvSrcAlpha = 6;
constexpr uint32_t kCullNone = 1, kCullCw = 2, kCullCcw = 3;

enum TextureStageState : uint32_t { kTssColorOp = 1, kTssAlphaOp = 4 };
constexpr uint32_t kTopDisable = 1, kTopSelectArg1 = 2, kTopSelectArg2 = 3, kTopModulate = 4;

enum PrimitiveType : uint32_t { kPtPointList = 1, kPtTriangleList = 4 };

constexpr uint32_t kFvfXyz = 0x002, kFvfNormal = 0x010, kFvfTex1 = 0x100;

constexpr uint32_t kClearTarget = 1, kClearZBuffer = 2;

enum Pool : uint32_t { kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2 };

struct SurfaceDesc {
    Format format;
    Pool pool;
    uint32_t width;
    uint32_t height;
};

struct LockedRect {
    int32_t pitch;  // bytes per row
    void* bits;     // the first pixel of the top row
};

// ---- the device, its surfaces and textures ----------------------------------
// The game holds them by pointer and gives them back with release(); it never
// makes, copies or deletes one itself. The calls answer what Direct3D 9's do.

// A 16-bit R5G6B5 pixel surface: the back buffer or an offscreen plain surface.
class Surface {
public:
    Result get_desc(SurfaceDesc* out);
    // Locks the whole surface (rect must be null); flags are ignored.
    Result lock_rect(LockedRect* out, const void* rect, uint32_t flags);
    Result unlock_rect();
    // Drops one reference; the surface is freed with the last one.
    uint32_t release();
    // The size in pixels, known without a call that can fail.
    uint32_t width() const;
    uint32_t height() const;

protected:
    Surface() = default;
    ~Surface() = default;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

// A texture made from an image file; black texels are transparent.
class Texture {
public:
    uint32_t release();

protected:
    Texture() = default;
    ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
};

class Device {
public:
    Result clear(uint32_t rect_count, const void* rects, uint32_t flags, uint32_t color, float z,
                 uint32_t stencil);
    Result present(const void* source_rect, const void* dest_rect, plat::Window* override_window,
                   const void* dirty_region);
    // Adds a reference to the back buffer; the caller releases it.
    Result get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t type, Surface** out);
    Result get_viewport(Viewport* out);
    Result get_display_mode(uint32_t swap_chain, DisplayMode* out);
    Result create_offscreen_plain_surface(uint32_t width, uint32_t height, Format format, Pool pool,
                                          Surface** out, void* shared_handle);

    Result set_transform(TransformState state, const Mat4* matrix);
    Result get_transform(TransformState state, Mat4* out);
    Result set_material(const Material* material);
    Result set_fvf(uint32_t fvf);
    Result set_render_state(RenderState state, uint32_t value);
    Result set_texture(uint32_t stage, Texture* texture);
    Result set_texture_stage_state(uint32_t stage, TextureStageState state, uint32_t value);
    Result begin_scene();
    Result end_scene();
    // Vertices in the 32-byte position/normal/texture-coordinate layout (fvf 0x112).
    Result draw_primitive_up(PrimitiveType type, uint32_t primitive_count, const void* vertices,
                             uint32_t stride);

    uint32_t release();

protected:
    Device() = default;
    ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
};

// The image loader: a BMP file becomes a texture of the file's size in which
// texels equal to color_key (0xFF000000: opaque black) are fully transparent
// and every other texel is opaque. Width, height, mip levels, usage, format,
// pool and filters are accepted as the game passes them. Fails (no texture)
// for a missing or unreadable file.
Result texture_create_from_file(Device* device, const char* file_name, uint32_t width,
                                uint32_t height, uint32_t mip_levels, uint32_t usage, Format format,
                                Pool pool, uint32_t filter, uint32_t mip_filter, uint32_t color_key,
                                Texture** out);

// ---- the graphics object (backend) ------------------------------------------
struct Graphics;

// Null when the graphics object cannot be created.
Graphics* graphics_create(uint32_t sdk_version);
void graphics_release(Graphics* graphics);
uint32_t graphics_adapter_count(Graphics* graphics);
Result graphics_adapter_identifier(Graphics* graphics, uint32_t adapter, uint32_t flags,
                                   AdapterIdentifier* out);
uint32_t graphics_adapter_mode_count(Graphics* graphics, uint32_t adapter, Format format);
Result graphics_enum_adapter_modes(Graphics* graphics, uint32_t adapter, Format format,
                                   uint32_t index, DisplayMode* out);
Result graphics_device_caps(Graphics* graphics, uint32_t adapter, DeviceType type, Caps* out);
Result graphics_check_device_type(Graphics* graphics, uint32_t adapter, DeviceType type,
                                  Format display_format, Format back_buffer_format,
                                  int32_t windowed);
Result graphics_check_device_format(Graphics* graphics, uint32_t adapter, DeviceType type,
                                    Format adapter_format, uint32_t usage, uint32_t resource_type,
                                    Format check_format);
Result graphics_check_depth_stencil_match(Graphics* graphics, uint32_t adapter, DeviceType type,
                                          Format adapter_format, Format render_target_format,
                                          Format depth_stencil_format);
Result graphics_create_device(Graphics* graphics, uint32_t adapter, DeviceType type,
                              plat::Window* focus_window, uint32_t behaviour, PresentParams* params,
                              Device** out);

}  // namespace gfx
