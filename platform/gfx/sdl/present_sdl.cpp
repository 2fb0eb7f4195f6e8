// Presenting over SDL2. Two ways, chosen once when the device is created:
//
// - Where a real GPU renders (or the player named a renderer through
//   SDL_RENDER_DRIVER), SDL's renderer scales a streaming texture and waits
//   for the display's refresh.
// - Everywhere else we draw the frame into the window surface ourselves: at
//   the frame's own size a plain widening copy, at any other size our own
//   scaling (frame_scale.h), and then wait for the next refresh interval of
//   the display. A software OpenGL renderer would spend several times more
//   CPU on a frame than the game spends drawing it.
//
// The player's settings, from the command line (platform/settings.h) or else
// from the environment:
//   --window          STERNHATZ_WINDOW=1        a resizable window, not full screen: 1024 x 768
//                                               or the largest of that shape that fits
//   --scale integer   STERNHATZ_SCALE=integer   the largest whole multiple that fits, black around
//   --scale smooth    STERNHATZ_SCALE=smooth    filtered scaling (text stays legible when shrunk)
// and two for tests and tools, off unless set:
//   STERNHATZ_DEBUG_FREEZE=N:FILE after presenting frame N, write it to FILE as a
//                                 BMP and present nothing more (the screen keeps it)
//   STERNHATZ_DEBUG_QUIT=N        after presenting frame N, close the window
#include "platform/gfx/sdl/present_sdl.h"

#include <SDL.h>
#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>

#include "platform/gfx/backend.h"
#include "platform/gfx/frame_file.h"
#include "platform/gfx/soft/device.h"
#include "platform/gfx/soft/frame_scale.h"
#include "platform/memory.h"
#include "platform/settings.h"
#include "platform/window/sdl/sdl_window.h"
#include "platform/window/window_internal.h"

namespace gfx {
namespace {

struct Options {
    bool window = false;
    scale::Fit fit = scale::Fit::kAspect;
    uint64_t freeze_frame = 0;
    std::string freeze_file;
    uint64_t quit_frame = 0;
};

const char* env(const char* name) {
    const char* value = SDL_getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// A whole number of at least 1 that fills the whole text (up to an optional ':').
bool parse_count(const char* text, uint64_t* out) {
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || (*end != '\0' && *end != ':') || value == 0 || text[0] == '-') return false;
    *out = value;
    return true;
}

Options read_options() {
    Options o;
    o.window = plat::detail::window_wanted();
    const plat::ScaleChoice chosen = plat::settings().scale;
    if (chosen != plat::ScaleChoice::kUnset) {
        o.fit = chosen == plat::ScaleChoice::kInteger ? scale::Fit::kInteger : scale::Fit::kSmooth;
    } else if (const char* v = env("STERNHATZ_SCALE")) {
        plat::ScaleChoice asked = plat::ScaleChoice::kUnset;
        if (plat::scale_value(v, &asked))
            o.fit =
                asked == plat::ScaleChoice::kInteger ? scale::Fit::kInteger : scale::Fit::kSmooth;
        else
            std::fprintf(stderr,
                         "STERNHATZ_SCALE=%s: not understood (integer or smooth); plain scaling\n",
                         v);
    }
    if (const char* v = env("STERNHATZ_DEBUG_FREEZE")) {
        const char* colon = std::strchr(v, ':');
        if (colon != nullptr && colon[1] != '\0' && parse_count(v, &o.freeze_frame))
            o.freeze_file = colon + 1;
        else
            std::fprintf(stderr, "STERNHATZ_DEBUG_FREEZE=%s: expected FRAME:FILE; ignored\n", v);
    }
    if (const char* v = env("STERNHATZ_DEBUG_QUIT")) {
        if (!parse_count(v, &o.quit_frame) || std::strchr(v, ':') != nullptr) {
            o.quit_frame = 0;
            std::fprintf(stderr, "STERNHATZ_DEBUG_QUIT=%s: expected a frame number; ignored\n", v);
        }
    }
    return o;
}

uint64_t now_ns() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// Whether the machine has a graphics device at all: a DRM node or NVIDIA's
// own. Without one, OpenGL can only be Mesa's software rasterizer, and asking
// it for a context costs hundreds of megabytes of address space (under a
// limit it has crashed in there): the probe below is not even tried.
bool gpu_device_present() {
    if (::access("/dev/nvidia0", F_OK) == 0) return true;
    DIR* dri = ::opendir("/dev/dri");
    if (dri == nullptr) return false;
    bool found = false;
    while (const dirent* entry = ::readdir(dri))
        if (std::strncmp(entry->d_name, "renderD", 7) == 0 ||
            std::strncmp(entry->d_name, "card", 4) == 0)
            found = true;
    ::closedir(dri);
    return found;
}

// Whether SDL's renderer would draw on a real GPU. Software OpenGL (Mesa's
// llvmpipe and friends) does not count: our own copy is far cheaper.
bool gpu_renderer_available() {
    if (!gpu_device_present()) return false;
    SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (probe == nullptr) return false;
    bool gpu = false;
    if (SDL_Renderer* renderer = SDL_CreateRenderer(probe, -1, SDL_RENDERER_ACCELERATED)) {
        SDL_RendererInfo info{};
        if (SDL_GetRendererInfo(renderer, &info) == 0 && info.name != nullptr) {
            if (std::strncmp(info.name, "opengl", 6) == 0) {
                using GetString = const unsigned char* (*)(unsigned);
                const auto get_string =
                    reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
                const unsigned char* name =
                    get_string != nullptr ? get_string(0x1F01) : nullptr;  // GL_RENDERER
                const char* text = reinterpret_cast<const char*>(name);
                gpu = text != nullptr && std::strstr(text, "llvmpipe") == nullptr &&
                      std::strstr(text, "softpipe") == nullptr &&
                      std::strstr(text, "swrast") == nullptr &&
                      std::strstr(text, "Software") == nullptr &&
                      std::strstr(text, "SwiftShader") == nullptr;
            } else {
                gpu = std::strcmp(info.name, "software") != 0;
            }
        }
        SDL_DestroyRenderer(renderer);
    }
    SDL_DestroyWindow(probe);
    return gpu;
}

struct Presenter {
    SDL_Window* window = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    Options options;
    // SDL's renderer
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    // our own copy into the window surface
    std::unique_ptr<scale::Scaler> scaler;
    SDL_Surface* staging = nullptr;  // for window surfaces that are not 0x00RRGGBB
    // The pixels drawn into last, black borders and all: a surface that is
    // still the same needs only the picture drawn again. The borders are
    // drawn anyway every kBordersEvery frames, in case SDL made a new surface
    // whose pixels happen to lie where the old ones did.
    const void* drawn_pixels = nullptr;
    uint32_t frames_since_borders = 0;
    bool surface_failed = false;
    // The renderer's present waits for the display's refresh; without that
    // (SDL's software renderer into a plain window surface) we wait ourselves.
    bool renderer_waits = false;
    uint64_t interval_ns = 0;
    uint64_t next_ns = 0;
    // the debug hooks
    uint64_t frames = 0;
    bool frozen = false;
};

Presenter g_presenter;

constexpr uint32_t kBordersEvery = 60;

bool open_renderer(Presenter& p) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY,
                p.options.fit == scale::Fit::kSmooth ? "linear" : "nearest");
    // SDL's software renderer draws into the window surface, which SDL would
    // otherwise hand to an OpenGL texture; it is paced like our own copy
    // (SDL_FRAMEBUFFER_ACCELERATION in the environment still wins).
    if (const char* driver = env("SDL_RENDER_DRIVER");
        driver != nullptr && std::strcmp(driver, "software") == 0)
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    p.renderer = SDL_CreateRenderer(p.window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (p.renderer == nullptr) p.renderer = SDL_CreateRenderer(p.window, -1, 0);
    if (p.renderer == nullptr) {
        std::fprintf(stderr, "SDL_CreateRenderer: %s\n", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    p.renderer_waits = SDL_GetRendererInfo(p.renderer, &info) == 0 &&
                       (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && info.name != nullptr &&
                       std::strcmp(info.name, "software") != 0;
    // Letterboxed to the frame's aspect, black bars around it.
    SDL_RenderSetLogicalSize(p.renderer, int(p.width), int(p.height));
    if (p.options.fit == scale::Fit::kInteger) SDL_RenderSetIntegerScale(p.renderer, SDL_TRUE);
    p.texture = SDL_CreateTexture(p.renderer, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING,
                                  int(p.width), int(p.height));
    if (p.texture == nullptr) {
        std::fprintf(stderr, "SDL_CreateTexture: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

bool open_surface(Presenter& p) {
    // The window surface must be a plain shared-memory image, not a texture
    // of a software OpenGL renderer that SDL would otherwise slip in.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_GetWindowSurface(p.window) == nullptr) {
        std::fprintf(stderr, "SDL_GetWindowSurface: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

// Waits out the rest of the display's refresh interval since the last frame.
void wait_for_refresh(Presenter& p) {
    const uint64_t now = now_ns();
    if (p.next_ns == 0 || now > p.next_ns + p.interval_ns) {
        p.next_ns = now + p.interval_ns;  // the first frame, or far behind: start afresh
        return;
    }
    if (now < p.next_ns) {
        timespec until{};
        until.tv_sec = time_t(p.next_ns / 1000000000u);
        until.tv_nsec = long(p.next_ns % 1000000000u);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {}
    }
    p.next_ns += p.interval_ns;
}

// False when the scaler for the window's new size does not fit in memory.
bool present_to_surface(Presenter& p, const uint16_t* pixels, uint32_t pitch_pixels) {
    SDL_Surface* surface = SDL_GetWindowSurface(p.window);  // a new one after a resize
    if (surface == nullptr) {
        if (!p.surface_failed) std::fprintf(stderr, "SDL_GetWindowSurface: %s\n", SDL_GetError());
        p.surface_failed = true;
        return true;
    }
    p.surface_failed = false;
    const uint32_t w = uint32_t(surface->w), h = uint32_t(surface->h);
    if (!p.scaler || p.scaler->target_width() != w || p.scaler->target_height() != h) {
        if (p.staging != nullptr) SDL_FreeSurface(p.staging);
        p.staging = nullptr;
        p.drawn_pixels = nullptr;
        p.scaler.reset();
        if (!plat::try_allocate([&] {
                p.scaler = std::make_unique<scale::Scaler>(p.width, p.height, w, h, p.options.fit);
            }))
            return false;
    }
    const SDL_PixelFormat* f = surface->format;
    const bool direct =
        f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    SDL_Surface* into = surface;
    if (!direct) {
        if (p.staging == nullptr)
            p.staging =
                SDL_CreateRGBSurfaceWithFormat(0, int(w), int(h), 32, SDL_PIXELFORMAT_RGB888);
        if (p.staging == nullptr) return true;
        into = p.staging;
    }
    if (SDL_MUSTLOCK(into) && SDL_LockSurface(into) != 0) return true;
    uint32_t* target = static_cast<uint32_t*>(into->pixels);
    const uint32_t target_pitch = uint32_t(into->pitch) / 4;
    if (into->pixels == p.drawn_pixels && ++p.frames_since_borders < kBordersEvery) {
        p.scaler->draw_picture(pixels, pitch_pixels, target, target_pitch);
    } else {
        p.scaler->draw(pixels, pitch_pixels, target, target_pitch);
        p.drawn_pixels = into->pixels;
        p.frames_since_borders = 0;
    }
    if (SDL_MUSTLOCK(into)) SDL_UnlockSurface(into);
    if (!direct) SDL_BlitSurface(p.staging, nullptr, surface, nullptr);
    SDL_UpdateWindowSurface(p.window);
    return true;
}

void present_with_renderer(Presenter& p, const uint16_t* pixels, uint32_t pitch_pixels) {
    SDL_UpdateTexture(p.texture, nullptr, pixels, int(pitch_pixels * 2));
    SDL_SetRenderDrawColor(p.renderer, 0, 0, 0, 255);
    SDL_RenderClear(p.renderer);
    SDL_RenderCopy(p.renderer, p.texture, nullptr, nullptr);
    SDL_RenderPresent(p.renderer);  // waits for the vertical retrace where it can (renderer_waits)
}

// The frame as 24-bit BMP, written beside and then renamed, so that a reader
// never sees half a file.
void write_frame(const Presenter& p, const uint16_t* pixels, uint32_t pitch_pixels) {
    const std::string part = p.options.freeze_file + ".part";
    // write_frame_bmp names its own failure.
    if (!gfx::write_frame_bmp(part.c_str(), pixels, p.width, p.height, pitch_pixels)) return;
    if (std::rename(part.c_str(), p.options.freeze_file.c_str()) != 0)
        std::fprintf(stderr, "STERNHATZ_DEBUG_FREEZE: cannot write %s\n",
                     p.options.freeze_file.c_str());
}

// The window's inside at the frame's own size where that fits into the
// display's usable area (without its panels) with the window's frame around
// it, else the largest of the frame's shape that does, centred there. The
// frame's size is known only once the window is shown, so a window with a
// frame is fitted again then.
void fit_window(const Presenter& p, int display) {
    SDL_Rect area{};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 &&
        SDL_GetDisplayBounds(display, &area) != 0) {
        SDL_SetWindowSize(p.window, int(p.width), int(p.height));
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(p.window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const int64_t room_w = std::max<int64_t>(area.w - left - right, 1);
    const int64_t room_h = std::max<int64_t>(area.h - top - bottom, 1);
    // Whole steps of the frame's shape (4 x 3 for 1024 x 768), at least a few.
    const int64_t step_w = p.width / std::gcd(p.width, p.height);
    const int64_t step_h = p.height / std::gcd(p.width, p.height);
    const int64_t steps = std::max<int64_t>(
        std::min({int64_t(p.width) / step_w, room_w / step_w, room_h / step_h}), 16);
    const int w = int(steps * step_w), h = int(steps * step_h);
    SDL_SetWindowSize(p.window, w, h);
    SDL_SetWindowPosition(p.window, area.x + left + (int(room_w) - w) / 2,
                          area.y + top + (int(room_h) - h) / 2);
}

void place_window(const Presenter& p, int display) {
    SDL_Window* window = p.window;
    if (p.options.window) {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowResizable(window, SDL_TRUE);
        fit_window(p, display);
        SDL_ShowWindow(window);
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) == 0 &&
            (top | left | bottom | right) != 0)
            fit_window(p, display);
    } else {
        // Cover the whole display even where no window manager does it for us.
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(display, &bounds) == 0) {
            SDL_SetWindowPosition(window, bounds.x, bounds.y);
            SDL_SetWindowSize(window, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

}  // namespace

namespace sdl {

bool presenter_open(int display, uint32_t width, uint32_t height) {
    presenter_close();
    Presenter& p = g_presenter;
    p.window = plat::sdl::sdl_window();
    if (p.window == nullptr || width == 0 || height == 0) return false;
    p.width = width;
    p.height = height;
    p.options = read_options();
    SDL_DisplayMode mode{};
    const int refresh = SDL_GetDesktopDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0
                            ? mode.refresh_rate
                            : 60;
    p.interval_ns = 1000000000u / uint64_t(refresh);
    const bool use_renderer = env("SDL_RENDER_DRIVER") != nullptr || gpu_renderer_available();
    place_window(p, display);
    bool ok = use_renderer ? open_renderer(p) : open_surface(p);
    if (!ok && use_renderer) {
        // No renderer after all (no memory for an OpenGL context, a driver
        // that refuses): the game draws into the window itself.
        std::fprintf(stderr,
                     "SDL's renderer could not be made; the game copies its frames into "
                     "the window itself\n");
        if (p.texture) SDL_DestroyTexture(p.texture);
        if (p.renderer) SDL_DestroyRenderer(p.renderer);
        p.texture = nullptr;
        p.renderer = nullptr;
        ok = open_surface(p);
    }
    if (!ok) presenter_close();
    return ok;
}

void presenter_close() {
    Presenter& p = g_presenter;
    if (p.texture) SDL_DestroyTexture(p.texture);
    if (p.renderer) SDL_DestroyRenderer(p.renderer);
    if (p.staging) SDL_FreeSurface(p.staging);
    p = Presenter{};
}

}  // namespace sdl

namespace backend {

bool present_frame(const uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_pixels) {
    Presenter& p = g_presenter;
    if (p.window == nullptr || width != p.width || height != p.height) return true;
    ++p.frames;
    bool shown = true;
    if (!p.frozen) {
        if (p.renderer != nullptr)
            present_with_renderer(p, pixels, pitch_pixels);
        else
            shown = present_to_surface(p, pixels, pitch_pixels);
        if (p.frames == p.options.freeze_frame) {
            write_frame(p, pixels, pitch_pixels);
            p.frozen = true;
        }
    }
    if (!p.renderer_waits || p.frozen) wait_for_refresh(p);
    if (p.frames == p.options.quit_frame) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
    return shown;
}

}  // namespace backend
}  // namespace gfx
