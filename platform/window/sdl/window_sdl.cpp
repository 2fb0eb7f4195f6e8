// Window services over SDL2: the game window, its message queue fed from
// SDL's events, the tick counter and message boxes.
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>

#include "platform/window/sdl/sdl_window.h"
#include "platform/window/window.h"

namespace plat {

struct Window {
    SDL_Window* sdl = nullptr;
    WindowProc proc = nullptr;
    bool alive = false;
};

namespace {

struct State {
    bool class_registered = false;
    WindowClass window_class{};
    Window window;
    std::deque<Message> queue;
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
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (!s.window.alive) continue;
        switch (event.type) {
            case SDL_QUIT:
                s.queue.push_back({&s.window, kMsgClose, 0, 0});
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
                    s.queue.push_back({&s.window, kMsgClose, 0, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    s.focus_known = true;
                    s.focus = true;
                    s.queue.push_back({&s.window, kMsgActivate, 1, 0});
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    s.focus_known = true;
                    s.focus = false;
                    s.queue.push_back({&s.window, kMsgActivate, 0, 0});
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

SDL_Window* sdl_window() { return state().window.alive ? state().window.sdl : nullptr; }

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
    if (window_class.proc == nullptr || window_class.name == nullptr) return false;
    State& s = state();
    s.window_class = window_class;
    s.class_registered = true;
    return true;
}

Window* window_create(const char* class_name, const char* title, int x, int y, int width,
                      int height) {
    State& s = state();
    if (!s.class_registered || class_name == nullptr || std::string(class_name) != s.window_class.name)
        return nullptr;
    if (!sdl::ensure_init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return nullptr;
    // A borderless window that stays hidden until the full-screen device takes it.
    SDL_Window* window = SDL_CreateWindow(title, x, y, width, height,
                                          SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return nullptr;
    }
    s.window.sdl = window;
    s.window.proc = s.window_class.proc;
    s.window.alive = true;
    return &s.window;
}

void window_destroy(Window* window) {
    if (window == nullptr || !window->alive) return;
    window->alive = false;
    window->proc(window, kMsgDestroy, 0, 0);
    SDL_HideWindow(window->sdl);
}

void cursor_show(bool show) {
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool message_peek(Message* out) {
    State& s = state();
    if (SDL_WasInit(SDL_INIT_EVENTS)) translate_sdl_events();
    if (s.queue.empty()) return false;
    *out = s.queue.front();
    s.queue.pop_front();
    return true;
}

void message_translate(const Message*) {}

intptr_t message_dispatch(const Message* message) {
    Window* window = message->window;
    if (window == nullptr || !window->alive) return 0;
    return window->proc(window, message->id, message->wparam, message->lparam);
}

void message_post_quit(int exit_code) {
    state().queue.push_back({nullptr, kMsgQuit, static_cast<uintptr_t>(exit_code), 0});
}

intptr_t window_default_proc(Window* window, uint32_t id, uintptr_t, intptr_t) {
    if (id == kMsgClose) window_destroy(window);
    return 0;
}

uint32_t ticks_ms() {
    sdl::ensure_init(SDL_INIT_TIMER);
    return SDL_GetTicks();
}

void message_box(Window* owner, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    SDL_Window* parent = owner != nullptr && owner->alive ? owner->sdl : nullptr;
    // A full-screen window would hide the box: leave full screen while it shows.
    if (parent != nullptr && (SDL_GetWindowFlags(parent) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
        SDL_MinimizeWindow(parent);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, parent);
}

}  // namespace plat
