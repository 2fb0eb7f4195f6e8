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

#include "platform/gfx/backend.h"
#include "platform/gfx/sdl/present_sdl.h"
#include "platform/settings.h"
#include "platform/window/sdl/sdl_window.h"

namespace gfx {

namespace {

struct Screen {
    uint32_t displays = 0;  // 0 when there is no screen to show the game on
    uint32_t first = 0;     // the SDL display of adapter 0
};
Screen g_screen;

int display_of(uint32_t adapter) {
    return static_cast<int>((adapter + g_screen.first) % g_screen.displays);
}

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
    int32_t n = 0;
    if (plat::display_value(value, &n) && static_cast<uint32_t>(n) < displays)
        return static_cast<uint32_t>(n);
    std::fprintf(
        stderr, "STERNHATZ_DISPLAY=%s: no such display (there are %u, counted from 0); display 0\n",
        value, displays);
    return 0;
}

}  // namespace

bool backend::graphics_open() {
    if (!plat::sdl::ensure_init(SDL_INIT_VIDEO)) return false;
    g_screen = Screen{};
    const int displays = SDL_GetNumVideoDisplays();
    if (displays > 0 && !fell_back_to_no_screen()) {
        g_screen.displays = static_cast<uint32_t>(displays);
        g_screen.first = chosen_display(g_screen.displays);
    }
    return true;
}

void backend::graphics_close() { sdl::presenter_close(); }

uint32_t backend::adapter_count() { return g_screen.displays; }

// A hardware device whose transform and lighting run in software, ours, with
// a 16-bit depth buffer and nothing else.
bool backend::adapter(uint32_t index, Adapter* out) {
    static constexpr Format kDepth[] = {kFmtD16};
    static Modes modes;
    const int display = display_of(index);
    modes = modes_of(display);
    const char* name = SDL_GetDisplayName(display);
    out->description = name != nullptr ? name : "Display";
    out->modes = modes.list;
    out->mode_count = modes.count;
    out->depth_formats = kDepth;
    out->depth_format_count = 1;
    return true;
}

Result backend::device_open(uint32_t adapter, DeviceType, uint32_t width, uint32_t height) {
    return sdl::presenter_open(display_of(adapter), width, height) ? kOk : kErrNotAvailable;
}

void backend::device_close() { sdl::presenter_close(); }

}  // namespace gfx
