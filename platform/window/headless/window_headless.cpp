// Headless window services: no window on screen, a virtual clock that
// advances once per frame, and message boxes that are recorded (and echoed to
// standard error for the runner) and acknowledged at once.
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/window/headless/headless_window.h"
#include "platform/window/window.h"

namespace plat {

struct Window {
    WindowProc proc = nullptr;
    bool alive = false;
};

namespace {

struct State {
    headless::WindowConfig config;
    bool class_registered = false;
    WindowClass window_class{};
    Window window;
    bool window_exists = false;
    std::deque<Message> queue;
    bool in_pump = false;
    uint32_t frame = 0;
    uint32_t ticks = 3600000;
    struct Hook {
        headless::FrameHook fn;
        void* context;
    };
    std::vector<Hook> hooks;
    std::vector<std::string> boxes;
    bool boxes_to_stderr = false;
    bool focus = true;
    bool cursor_visible = true;
};

State& state() {
    static State s;
    return s;
}

// The first peek after the queue ran empty starts a new frame's pump.
void start_frame() {
    State& s = state();
    s.in_pump = true;
    ++s.frame;
    s.ticks += s.config.tick_step;
    if (s.config.close_at_frame != 0 && s.frame == s.config.close_at_frame && s.window_exists) {
        s.queue.push_back({&s.window, kMsgClose, 0, 0});
    }
    const std::vector<State::Hook> hooks = s.hooks;  // a hook may add or remove hooks
    for (const State::Hook& hook : hooks) hook.fn(s.frame, hook.context);
}

}  // namespace

namespace headless {

WindowConfig& window_config() { return state().config; }

void reset() {
    State& s = state();
    s = State{};
}

uint32_t frame() { return state().frame; }

void add_frame_hook(FrameHook hook, void* context) { state().hooks.push_back({hook, context}); }

void remove_frame_hook(FrameHook hook, void* context) {
    auto& hooks = state().hooks;
    for (auto it = hooks.begin(); it != hooks.end(); ++it) {
        if (it->fn == hook && it->context == context) {
            hooks.erase(it);
            return;
        }
    }
}

const std::vector<std::string>& message_boxes() { return state().boxes; }

void set_message_boxes_to_stderr(bool on) { state().boxes_to_stderr = on; }

bool has_focus() { return state().focus; }

void set_focus(bool focus) { state().focus = focus; }

}  // namespace headless

bool window_register_class(const WindowClass& window_class) {
    State& s = state();
    if (s.config.fail_register || window_class.proc == nullptr || window_class.name == nullptr)
        return false;
    s.window_class = window_class;
    s.class_registered = true;
    return true;
}

Window* window_create(const char* class_name, const char* /*title*/, int /*x*/, int /*y*/,
                      int /*width*/, int /*height*/) {
    State& s = state();
    if (s.config.fail_create || !s.class_registered || class_name == nullptr ||
        std::string(class_name) != s.window_class.name)
        return nullptr;
    s.window.proc = s.window_class.proc;
    s.window.alive = true;
    s.window_exists = true;
    s.ticks = s.config.tick_start;
    return &s.window;
}

void window_destroy(Window* window) {
    if (window == nullptr || !window->alive) return;
    window->alive = false;
    window->proc(window, kMsgDestroy, 0, 0);
}

void cursor_show(bool show) { state().cursor_visible = show; }

bool message_peek(Message* out) {
    State& s = state();
    if (!s.in_pump) start_frame();
    if (s.queue.empty()) {
        s.in_pump = false;
        return false;
    }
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

uint32_t ticks_ms() { return state().ticks; }

void message_box(Window*, const char* text, const char* caption) {
    State& s = state();
    std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "");
    if (s.boxes_to_stderr) std::fprintf(stderr, "%s\n", line.c_str());
    s.boxes.push_back(std::move(line));
}

}  // namespace plat
