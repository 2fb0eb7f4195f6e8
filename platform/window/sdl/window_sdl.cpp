// Window services over SDL2: the game window, its message queue fed from
// SDL's events, the tick counter and message boxes.
#include <cstdio>
#include <cstring>

#include "platform/replay/replay_backend.h"
#include "platform/window/sdl/sdl_window.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

struct State {
    bool focus_known = false;
    bool focus = true;
    Uint8 key_presses[SDL_NUM_SCANCODES] = {};
    Uint32 mouse_presses = 0;
};

State& state() {
    static State s;
    return s;
}

// SDL's events become the messages the game's window procedure knows.
void translate_sdl_events() {
    State& s = state();
    Window* window = &detail::the_window();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!window->alive) continue;
        switch (event.type) {
            case SDL_QUIT:
                detail::post({window, kMsgClose, 0, 0});
                break;
            case SDL_KEYDOWN:
                if (event.key.keysym.scancode < SDL_NUM_SCANCODES)
                    s.key_presses[event.key.keysym.scancode] = 1;
                break;
            case SDL_MOUSEBUTTONDOWN:
                s.mouse_presses |= SDL_BUTTON(event.button.button);
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    detail::post({window, kMsgClose, 0, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    s.focus_known = true;
                    s.focus = true;
                    detail::post({window, kMsgActivate, 1, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    s.focus_known = true;
                    s.focus = false;
                    detail::post({window, kMsgActivate, 0, 0});
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace

namespace sdl {

bool ensure_init(Uint32 subsystems) {
    const Uint32 missing = subsystems & ~SDL_WasInit(subsystems);
    if (missing == 0) return true;
    if (SDL_InitSubSystem(missing) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

SDL_Window* sdl_window() {
    const Window& window = detail::the_window();
    return window.alive ? static_cast<SDL_Window*>(window.native) : nullptr;
}

bool has_focus() {
    const State& s = state();
    return !s.focus_known || s.focus;
}

void take_key_presses(Uint8* out) {
    State& s = state();
    std::memcpy(out, s.key_presses, sizeof s.key_presses);
    std::memset(s.key_presses, 0, sizeof s.key_presses);
}

Uint32 take_mouse_presses() {
    const Uint32 presses = state().mouse_presses;
    state().mouse_presses = 0;
    return presses;
}

}  // namespace sdl

bool window_register_class(const WindowClass& window_class) {
    return detail::register_class(window_class);
}

Window* window_create(const char* class_name, const char* title, int x, int y, int width,
                      int height) {
    if (!sdl::ensure_init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return nullptr;
    // A borderless window that stays hidden until the full-screen device takes it.
    SDL_Window* native = SDL_CreateWindow(title, x, y, width, height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (native == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return nullptr;
    }
    Window* window = detail::make_window(class_name, native);
    if (window == nullptr) SDL_DestroyWindow(native);
    return window;
}

void detail::backend_window_destroyed(Window* window) {
    SDL_HideWindow(static_cast<SDL_Window*>(window->native));
}

void cursor_show(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool backend::message_peek(Message* out) {
    if (SDL_WasInit(SDL_INIT_EVENTS)) translate_sdl_events();
    return detail::take(out);
}

uint32_t backend::ticks_ms() {
    sdl::ensure_init(SDL_INIT_TIMER);
    return SDL_GetTicks();
}

void backend::message_box(Window* owner, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    SDL_Window* parent = owner != nullptr && owner->alive ? static_cast<SDL_Window*>(owner->native) : nullptr;
    // A full-screen window would hide the box: leave full screen while it shows.
    if (parent != nullptr && (SDL_GetWindowFlags(parent) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        SDL_MinimizeWindow(parent);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, parent);
}

}  // namespace plat
