// The graphics object over SDL2: the displays are the adapters, the usual 4:3
// and wide sizes that fit a display are its 16-bit modes, and the device shows
// its frames through the presenter (present_sdl.cpp).
//
// Adapter 0 is the display the player chose with --display N or
// STERNHATZ_DISPLAY=N (display 0 when unset), the others follow in SDL's order. When SDL found no
// screen and fell back to a driver that shows nothing (offscreen, dummy) without the player asking
// for it through SDL_VIDEODRIVER, there is no adapter at all, and the game ends as it does without
// a usable device.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/gfx/gfx.h"
#include "platform/gfx/sdl/present_sdl.h"
#include "platform/gfx/soft/device.h"
#include "platform/memory.h"
#include "platform/replay/backend.h"
#include "platform/settings.h"
#include "platform/window/sdl/sdl_window.h"

namespace gfx {

struct Graphics {
    uint32_t displays = 0;  // 0 when there is no screen to show the game on
    uint32_t first = 0;     // the SDL display of adapter 0
};

namespace {

constexpr struct {
    uint32_t width, height;
} kModeSizes[] = {
    {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},
    {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
    {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160},
};

struct Modes {
    DisplayMode list[std::size(kModeSizes)];
    uint32_t count = 0;
};

// The sizes this display offers: every listed size that fits it, and always
// 640 x 480 to 1024 x 768, since the frame is scaled to the screen anyway.
Modes modes_of(int display) {
    Modes modes;
    SDL_DisplayMode desktop{};
    const bool known = SDL_GetDesktopDisplayMode(display, &desktop) == 0;
    const uint32_t refresh = known ? static_cast<uint32_t>(desktop.refresh_rate) : 60;
    for (const auto& size : kModeSizes) {
        const bool fits = known && size.width <= static_cast<uint32_t>(desktop.w) &&
                          size.height <= static_cast<uint32_t>(desktop.h);
        if (fits || size.width <= 1024)
            modes.list[modes.count++] = {size.width, size.height, refresh, kFmtR5G6B5};
    }
    return modes;
}

bool adapter_ok(const Graphics* graphics, uint32_t adapter) {
    return graphics != nullptr && adapter < graphics->displays;
}

int display_of(const Graphics* graphics, uint32_t adapter) {
    return static_cast<int>((adapter + graphics->first) % graphics->displays);
}

// True when the video driver SDL settled on has no screen and nobody asked for it.
bool fell_back_to_no_screen() {
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver == nullptr || (asked != nullptr && *asked != '\0')) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return false;
    std::fprintf(
        stderr,
        "No display found (SDL fell back to its \"%s\" video driver, which shows nothing): "
        "start the game on a desktop, with DISPLAY or WAYLAND_DISPLAY set, or set "
        "SDL_VIDEODRIVER=offscreen to run it unseen.\n",
        driver);
    return true;
}

// --display N or STERNHATZ_DISPLAY=N: the display to play on, counted from 0.
uint32_t chosen_display(uint32_t displays) {
    const int32_t option = plat::settings().display;
    if (option >= 0) {
        if (static_cast<uint32_t>(option) < displays) return static_cast<uint32_t>(option);
        std::fprintf(stderr,
                     "--display %d: no such display (there are %u, counted from 0); display 0\n",
                     static_cast<int>(option), displays);
        return 0;
    }
    const char* value = SDL_getenv("STERNHATZ_DISPLAY");
    if (value == nullptr || *value == '\0') return 0;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    if (*end == '\0' && n >= 0 && static_cast<unsigned long>(n) < displays)
        return static_cast<uint32_t>(n);
    std::fprintf(
        stderr, "STERNHATZ_DISPLAY=%s: no such display (there are %u, counted from 0); display 0\n",
        value, displays);
    return 0;
}

}  // namespace

Graphics* graphics_create(uint32_t sdk_version) {
    if (sdk_version != kSdkVersion || !plat::sdl::ensure_init(SDL_INIT_VIDEO)) return nullptr;
    Graphics* graphics = plat::new_object<Graphics>();
    if (graphics == nullptr) return nullptr;
    const int displays = SDL_GetNumVideoDisplays();
    if (displays > 0 && !fell_back_to_no_screen()) {
        graphics->displays = static_cast<uint32_t>(displays);
        graphics->first = chosen_display(graphics->displays);
    }
    return graphics;
}

void graphics_release(Graphics* graphics) {
    sdl::presenter_close();
    delete graphics;
}

uint32_t graphics_adapter_count(Graphics* graphics) {
    return graphics != nullptr ? graphics->displays : 0;
}

Result graphics_adapter_identifier(Graphics* graphics, uint32_t adapter, uint32_t,
                                   AdapterIdentifier* out) {
    if (!adapter_ok(graphics, adapter) || out == nullptr) return kErrInvalidCall;
    std::memset(out, 0, sizeof *out);
    const char* name = SDL_GetDisplayName(display_of(graphics, adapter));
    std::snprintf(out->description, sizeof out->description, "%s", name ? name : "Display");
    return kOk;
}

uint32_t graphics_adapter_mode_count(Graphics* graphics, uint32_t adapter, Format format) {
    if (!adapter_ok(graphics, adapter) || format != kFmtR5G6B5) return 0;
    return modes_of(display_of(graphics, adapter)).count;
}

Result graphics_enum_adapter_modes(Graphics* graphics, uint32_t adapter, Format format,
                                   uint32_t index, DisplayMode* out) {
    if (!adapter_ok(graphics, adapter) || format != kFmtR5G6B5 || out == nullptr)
        return kErrInvalidCall;
    const Modes modes = modes_of(display_of(graphics, adapter));
    if (index >= modes.count) return kErrInvalidCall;
    *out = modes.list[index];
    return kOk;
}

// A hardware device whose transform and lighting run in software: ours.
Result graphics_device_caps(Graphics* graphics, uint32_t adapter, DeviceType, Caps* out) {
    if (!adapter_ok(graphics, adapter) || out == nullptr) return kErrInvalidCall;
    out->dev_caps = 0;
    return kOk;
}

Result graphics_check_device_type(Graphics* graphics, uint32_t adapter, DeviceType type,
                                  Format display, Format back_buffer, int32_t) {
    if (!adapter_ok(graphics, adapter) || type != kDevHal || display != kFmtR5G6B5 ||
        back_buffer != display)
        return kErrNotAvailable;
    return kOk;
}

// The device keeps a 16-bit depth buffer and nothing else.
Result graphics_check_device_format(Graphics* graphics, uint32_t adapter, DeviceType type, Format,
                                    uint32_t usage, uint32_t, Format check) {
    if (!adapter_ok(graphics, adapter) || type != kDevHal || usage != kUsageDepthStencil ||
        check != kFmtD16)
        return kErrNotAvailable;
    return kOk;
}

Result graphics_check_depth_stencil_match(Graphics* graphics, uint32_t adapter, DeviceType type,
                                          Format, Format, Format depth_stencil) {
    if (!adapter_ok(graphics, adapter) || type != kDevHal || depth_stencil != kFmtD16)
        return kErrNotAvailable;
    return kOk;
}

Result graphics_create_device(Graphics* graphics, uint32_t adapter, DeviceType type, plat::Window*,
                              uint32_t, PresentParams* params, Device** out) {
    if (!adapter_ok(graphics, adapter) || type != kDevHal || params == nullptr || out == nullptr)
        return kErrInvalidCall;
    if (!sdl::presenter_open(display_of(graphics, adapter), params->back_buffer_width,
                             params->back_buffer_height))
        return kErrNotAvailable;
    const Result result = device_create(*params, out);
    if (failed(result)) {
        sdl::presenter_close();
        return result;
    }
    plat::replay::note_display_mode(params->back_buffer_width, params->back_buffer_height);
    return result;
}

}  // namespace gfx
