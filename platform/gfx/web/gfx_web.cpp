// The graphics object in the browser: one adapter, the page's canvas, with
// the usual 4:3 sizes up to 1024 x 768 as its 16-bit modes. A presented
// frame is widened to 8 bits a channel (each channel's top bits repeated, as
// the headless runner's screenshots are) and put into the canvas, which the
// page scales crisply with its 4:3 shape kept.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx/backend.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/pixel.h"
#include "platform/gfx/soft/device.h"
#include "platform/memory.h"
#include "platform/replay/backend.h"

namespace gfx {

struct Graphics {
    int unused = 0;
};

namespace {

EM_JS(void, js_canvas_size, (uint32_t width, uint32_t height),
      { Module.shell.setCanvasSize(width, height); });
EM_JS(void, js_present, (const uint8_t* rgba, uint32_t width, uint32_t height),
      { Module.shell.present(HEAPU8, rgba, width, height); });

constexpr DisplayMode kModes[] = {
    {640, 480, 60, kFmtR5G6B5}, {800, 600, 60, kFmtR5G6B5}, {1024, 768, 60, kFmtR5G6B5}};
constexpr uint32_t kModeCount = sizeof kModes / sizeof kModes[0];

struct Presenter {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

Presenter g_presenter;

}  // namespace

Graphics* graphics_create(uint32_t sdk_version) {
    if (sdk_version != kSdkVersion) return nullptr;
    return plat::new_object<Graphics>();
}

void graphics_release(Graphics* graphics) {
    g_presenter = Presenter{};
    delete graphics;
}

uint32_t graphics_adapter_count(Graphics*) { return 1; }

Result graphics_adapter_identifier(Graphics*, uint32_t adapter, uint32_t, AdapterIdentifier* out) {
    if (adapter != 0 || out == nullptr) return kErrInvalidCall;
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->description, sizeof out->description, "Browser");
    return kOk;
}

uint32_t graphics_adapter_mode_count(Graphics*, uint32_t adapter, Format format) {
    return adapter == 0 && format == kFmtR5G6B5 ? kModeCount : 0;
}

Result graphics_enum_adapter_modes(Graphics*, uint32_t adapter, Format format, uint32_t index,
                                   DisplayMode* out) {
    if (adapter != 0 || format != kFmtR5G6B5 || index >= kModeCount || out == nullptr)
        return kErrInvalidCall;
    *out = kModes[index];
    return kOk;
}

// A hardware device whose transform and lighting run in software: ours.
Result graphics_device_caps(Graphics*, uint32_t adapter, DeviceType, Caps* out) {
    if (adapter != 0 || out == nullptr) return kErrInvalidCall;
    out->dev_caps = 0;
    return kOk;
}

Result graphics_check_device_type(Graphics*, uint32_t adapter, DeviceType type, Format display,
                                  Format back_buffer, int32_t) {
    if (adapter != 0 || type != kDevHal || display != kFmtR5G6B5 || back_buffer != display)
        return kErrNotAvailable;
    return kOk;
}

// The device keeps a 16-bit depth buffer and nothing else.
Result graphics_check_device_format(Graphics*, uint32_t adapter, DeviceType type, Format,
                                    uint32_t usage, uint32_t, Format check) {
    if (adapter != 0 || type != kDevHal || usage != kUsageDepthStencil || check != kFmtD16)
        return kErrNotAvailable;
    return kOk;
}

Result graphics_check_depth_stencil_match(Graphics*, uint32_t adapter, DeviceType type, Format,
                                          Format, Format depth_stencil) {
    if (adapter != 0 || type != kDevHal || depth_stencil != kFmtD16) return kErrNotAvailable;
    return kOk;
}

Result graphics_create_device(Graphics*, uint32_t adapter, DeviceType type, plat::Window*, uint32_t,
                              PresentParams* params, Device** out) {
    if (adapter != 0 || type != kDevHal || params == nullptr || out == nullptr)
        return kErrInvalidCall;
    const uint32_t width = params->back_buffer_width;
    const uint32_t height = params->back_buffer_height;
    if (!plat::try_allocate([&] { g_presenter.rgba.assign(size_t(width) * height * 4, 255); }))
        return kErrOutOfMemory;
    g_presenter.width = width;
    g_presenter.height = height;
    const Result result = device_create(*params, out);
    if (failed(result)) {
        g_presenter = Presenter{};
        return result;
    }
    js_canvas_size(width, height);
    plat::replay::note_display_mode(width, height);
    return result;
}

namespace backend {

bool present_frame(const uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_pixels) {
    if (width != g_presenter.width || height != g_presenter.height) return true;
    uint8_t* dst = g_presenter.rgba.data();
    for (uint32_t y = 0; y < height; ++y) {
        const uint16_t* src = pixels + size_t(y) * pitch_pixels;
        for (uint32_t x = 0; x < width; ++x, dst += 4) {
            const uint32_t p = src[x];
            dst[0] = pixel::kTables.wide5[p >> 11];
            dst[1] = pixel::kTables.wide6[(p >> 5) & 63];
            dst[2] = pixel::kTables.wide5[p & 31];
        }
    }
    js_present(g_presenter.rgba.data(), width, height);
    return true;
}

}  // namespace backend
}  // namespace gfx
