// The graphics object in the browser: one adapter, the page's canvas, with
// the usual 4:3 sizes up to 1024 x 768 as its 16-bit modes. A presented
// frame is widened to 8 bits a channel (each channel's top bits repeated, as
// the headless runner's screenshots are) and put into the canvas, which the
// page scales crisply with its 4:3 shape kept.
#include <emscripten.h>

#include <vector>

#include "platform/gfx/backend.h"
#include "platform/gfx/pixel.h"
#include "platform/memory.h"

namespace gfx {

namespace {

EM_JS(void, js_canvas_size, (uint32_t width, uint32_t height),
      { Module.shell.setCanvasSize(width, height); });
// In JavaScript the pointer is a byte offset into HEAPU8, so the page gets the whole heap plus the
// place where the frame starts, and no pixels are copied on this side.
EM_JS(void, js_present, (const uint8_t* rgba, uint32_t width, uint32_t height),
      { Module.shell.present(HEAPU8, rgba, width, height); });

constexpr DisplayMode kModes[] = {
    {640, 480, 60, kFmtR5G6B5}, {800, 600, 60, kFmtR5G6B5}, {1024, 768, 60, kFmtR5G6B5}};
constexpr uint32_t kModeCount = sizeof kModes / sizeof kModes[0];

// The frame as the page reads it, four bytes a pixel with rows packed tightly. The width and
// height also decide which frames present_frame accepts.
struct Presenter {
    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
};

// One buffer serves the whole module: graphics_create_device sizes it, present_frame fills it and
// graphics_release empties it.
Presenter g_presenter;

}  // namespace

bool backend::graphics_open() { return true; }

void backend::graphics_close() { g_presenter = Presenter{}; }

uint32_t backend::adapter_count() { return 1; }

// A hardware device whose transform and lighting run in software, ours, with
// a 16-bit depth buffer and nothing else.
bool backend::adapter(uint32_t, Adapter* out) {
    static constexpr Format kDepth[] = {kFmtD16};
    out->description = "Browser";
    out->modes = kModes;
    out->mode_count = kModeCount;
    out->depth_formats = kDepth;
    out->depth_format_count = 1;
    return true;
}

Result backend::device_open(uint32_t, DeviceType, uint32_t width, uint32_t height) {
    if (!plat::try_allocate([&] { g_presenter.rgba.assign(size_t(width) * height * 4, 255); }))
        return kErrOutOfMemory;
    g_presenter.width = width;
    g_presenter.height = height;
    js_canvas_size(width, height);
    return kOk;
}

void backend::device_close() { g_presenter = Presenter{}; }

namespace backend {

// The pitch counts 16-bit pixels, not bytes, and may be larger than the width.
bool present_frame(const uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_pixels) {
    // A frame of another size than the last created device's is skipped but still reported as
    // presented, since the loop below would not match the buffer's size.
    if (width != g_presenter.width || height != g_presenter.height) return true;
    uint8_t* dst = g_presenter.rgba.data();
    for (uint32_t y = 0; y < height; ++y) {
        const uint16_t* src = pixels + size_t(y) * pitch_pixels;
        for (uint32_t x = 0; x < width; ++x, dst += 4) {
            const uint32_t p = src[x];
            // The shifts and masks keep each table index in range, 0 to 31 or 0 to 63. The pixel
            // 0x8410, for example, gives red 16, green 32 and blue 16.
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
