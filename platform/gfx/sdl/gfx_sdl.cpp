// The graphics object over SDL2: the displays are the adapters, the usual 4:3
// and wide sizes that fit a display are its 16-bit modes, and the finished
// frame is shown full screen, scaled with its aspect kept, in step with the
// display's refresh.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/gfx/device.h"
#include "platform/window/sdl/sdl_window.h"

namespace gfx {

struct Graphics {
    int unused = 0;
};

namespace {

struct Presenter {
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
};

Presenter g_presenter;

constexpr struct {
    uint32_t width, height;
} kModeSizes[] = {
    {640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 800},
    {1280, 960},  {1280, 1024}, {1366, 768},  {1440, 900},  {1600, 900},  {1600, 1200},
    {1680, 1050}, {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160},
};

// The sizes this display offers: every listed size that fits it, and always
// 640 x 480 to 1024 x 768, since the frame is scaled to the screen anyway.
std::vector<DisplayMode> modes_of(uint32_t adapter) {
    std::vector<DisplayMode> modes;
    SDL_DisplayMode desktop{};
    const bool known = SDL_GetDesktopDisplayMode(static_cast<int>(adapter), &desktop) == 0;
    const uint32_t refresh = known ? static_cast<uint32_t>(desktop.refresh_rate) : 60;
    for (const auto& size : kModeSizes) {
        const bool fits = known && size.width <= static_cast<uint32_t>(desktop.w) &&
                          size.height <= static_cast<uint32_t>(desktop.h);
        if (fits || size.width <= 1024) modes.push_back({size.width, size.height, refresh, kFmtR5G6B5});
    }
    return modes;
}

bool adapter_ok(uint32_t adapter) {
    const int displays = SDL_GetNumVideoDisplays();
    return displays > 0 && adapter < static_cast<uint32_t>(displays);
}

void destroy_presenter() {
    if (g_presenter.texture) SDL_DestroyTexture(g_presenter.texture);
    if (g_presenter.renderer) SDL_DestroyRenderer(g_presenter.renderer);
    g_presenter = Presenter{};
}

bool create_presenter(uint32_t width, uint32_t height) {
    SDL_Window* window = plat::sdl::sdl_window();
    if (window == nullptr) return false;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");  // crisp pixels when scaled
    // Cover the whole display even where no window manager does it for us.
    const int display = SDL_GetWindowDisplayIndex(window);
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &bounds) == 0) {
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
    }
    SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    g_presenter.renderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (g_presenter.renderer == nullptr)
        g_presenter.renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (g_presenter.renderer == nullptr) g_presenter.renderer = SDL_CreateRenderer(window, -1, 0);
    if (g_presenter.renderer == nullptr) {
        std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return false;
    }
    // Letterboxed to the frame's aspect, black bars around it.
    SDL_RenderSetLogicalSize(g_presenter.renderer, static_cast<int>(width), static_cast<int>(height));
    g_presenter.texture = SDL_CreateTexture(g_presenter.renderer, SDL_PIXELFORMAT_RGB565,
                                            SDL_TEXTUREACCESS_STREAMING, static_cast<int>(width),
                                            static_cast<int>(height));
    if (g_presenter.texture == nullptr) {
        std::fprintf(stderr, "SDL_CreateTexture: %s\n", SDL_GetError());
        destroy_presenter();
        return false;
    }
    g_presenter.width = width;
    g_presenter.height = height;
    return true;
}

}  // namespace

Graphics* graphics_create(uint32_t sdk_version) {
    if (sdk_version != kSdkVersion || !plat::sdl::ensure_init(SDL_INIT_VIDEO)) return nullptr;
    return new Graphics;
}

void graphics_release(Graphics* graphics) {
    destroy_presenter();
    delete graphics;
}

uint32_t graphics_adapter_count(Graphics*) {
    const int displays = SDL_GetNumVideoDisplays();
    return displays > 0 ? static_cast<uint32_t>(displays) : 0;
}

Result graphics_adapter_identifier(Graphics*, uint32_t adapter, uint32_t, AdapterIdentifier* out) {
    if (!adapter_ok(adapter) || out == nullptr) return kErrInvalidCall;
    std::memset(out, 0, sizeof *out);
    const char* name = SDL_GetDisplayName(static_cast<int>(adapter));
    std::snprintf(out->description, sizeof out->description, "%s", name ? name : "Display");
    return kOk;
}

uint32_t graphics_adapter_mode_count(Graphics*, uint32_t adapter, Format format) {
    if (!adapter_ok(adapter) || format != kFmtR5G6B5) return 0;
    return static_cast<uint32_t>(modes_of(adapter).size());
}

Result graphics_enum_adapter_modes(Graphics*, uint32_t adapter, Format format, uint32_t index,
                                   DisplayMode* out) {
    if (!adapter_ok(adapter) || format != kFmtR5G6B5 || out == nullptr) return kErrInvalidCall;
    const std::vector<DisplayMode> modes = modes_of(adapter);
    if (index >= modes.size()) return kErrInvalidCall;
    *out = modes[index];
    return kOk;
}

// A hardware device whose transform and lighting run in software: ours.
Result graphics_device_caps(Graphics*, uint32_t adapter, DeviceType, Caps* out) {
    if (!adapter_ok(adapter) || out == nullptr) return kErrInvalidCall;
    out->dev_caps = 0;
    return kOk;
}

Result graphics_check_device_type(Graphics*, uint32_t adapter, DeviceType type, Format display,
                                  Format back_buffer, int32_t) {
    if (!adapter_ok(adapter) || type != kDevHal || display != kFmtR5G6B5 || back_buffer != display)
        return kErrNotAvailable;
    return kOk;
}

// The device keeps a 16-bit depth buffer and nothing else.
Result graphics_check_device_format(Graphics*, uint32_t adapter, DeviceType type, Format,
                                    uint32_t usage, uint32_t, Format check) {
    if (!adapter_ok(adapter) || type != kDevHal || usage != kUsageDepthStencil || check != kFmtD16)
        return kErrNotAvailable;
    return kOk;
}

Result graphics_check_depth_stencil_match(Graphics*, uint32_t adapter, DeviceType type, Format,
                                          Format, Format depth_stencil) {
    if (!adapter_ok(adapter) || type != kDevHal || depth_stencil != kFmtD16) return kErrNotAvailable;
    return kOk;
}

Result graphics_create_device(Graphics*, uint32_t adapter, DeviceType type, plat::Window*,
                              uint32_t, PresentParams* params, Device** out) {
    if (!adapter_ok(adapter) || type != kDevHal || params == nullptr || out == nullptr)
        return kErrInvalidCall;
    if (!create_presenter(params->back_buffer_width, params->back_buffer_height))
        return kErrNotAvailable;
    const Result result = device_create(*params, out);
    if (failed(result)) destroy_presenter();
    return result;
}

namespace backend {

void present_frame(const uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_pixels) {
    if (g_presenter.texture == nullptr || width != g_presenter.width || height != g_presenter.height)
        return;
    SDL_UpdateTexture(g_presenter.texture, nullptr, pixels, static_cast<int>(pitch_pixels * 2));
    SDL_SetRenderDrawColor(g_presenter.renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_presenter.renderer);
    SDL_RenderCopy(g_presenter.renderer, g_presenter.texture, nullptr, nullptr);
    SDL_RenderPresent(g_presenter.renderer);  // waits for the vertical retrace
}

}  // namespace backend
}  // namespace gfx
