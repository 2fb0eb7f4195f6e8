// Headless window services: no window on screen, a virtual clock that
// advances once per frame, and message boxes that are recorded (and echoed to
// standard error for the runner) and acknowledged at once.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/window/backend.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

struct State {
    bool in_pump = false;
    uint32_t frame = 0;
    uint32_t ticks = 3600000;
    struct Hook {
        headless::FrameHook fn;
        void* context;
    };
    // Fixed tables, so that neither adding a hook nor a frame allocates.
    static constexpr uint32_t kMaxHooks = 16;
    Hook hooks[kMaxHooks] = {};
    uint32_t hook_count = 0;
    Hook running[kMaxHooks] = {};  // the hooks of the frame being started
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
    ++s.frame;
    s.ticks += headless::config().window.tick_step;
    Window& window = detail::the_window();
    const uint32_t close_at = headless::config().window.close_at_frame;
    if (close_at != 0 && s.frame == close_at && window.alive)
        detail::post({&window, kMsgClose, 0, 0});
    // A hook may add or remove hooks: this frame runs the hooks as they were
    // when it started.
    const uint32_t count = s.hook_count;
    std::copy(s.hooks, s.hooks + count, s.running);
    for (uint32_t i = 0; i < count; ++i) s.running[i].fn(s.frame, s.running[i].context);
}

}  // namespace

namespace headless {

void detail::reset_window() {
    state() = State{};
    plat::detail::reset();
}

uint32_t frame() { return state().frame; }

bool add_frame_hook(FrameHook hook, void* context) {
    State& s = state();
    if (s.hook_count == State::kMaxHooks) return false;
    s.hooks[s.hook_count++] = {hook, context};
    return true;
}

void remove_frame_hook(FrameHook hook, void* context) {
    State& s = state();
    for (uint32_t i = 0; i < s.hook_count; ++i) {
        if (s.hooks[i].fn == hook && s.hooks[i].context == context) {
            std::copy(s.hooks + i + 1, s.hooks + s.hook_count, s.hooks + i);
            --s.hook_count;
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
    if (headless::config().window.fail_register) return false;
    return detail::register_class(window_class);
}

Window* window_create(const char* class_name, const char* /*title*/, int /*x*/, int /*y*/,
                      int /*width*/, int /*height*/) {
    State& s = state();
    if (headless::config().window.fail_create) return nullptr;
    Window* window = detail::make_window(class_name, nullptr);
    if (window != nullptr) s.ticks = headless::config().window.tick_start;
    return window;
}

void detail::backend_window_destroyed(Window*) {}

void cursor_show(bool show) { state().cursor_visible = show; }

bool backend::message_peek(Message* out) {
    return detail::peek_in_pump(state().in_pump, &start_frame, out);
}

uint32_t backend::ticks_ms() { return state().ticks; }

void backend::message_box(Window*, const char* text, const char* caption) {
    State& s = state();
    std::string line = std::string(caption ? caption : "") + ": " + (text ? text : "");
    if (s.boxes_to_stderr) std::fprintf(stderr, "%s\n", line.c_str());
    s.boxes.push_back(std::move(line));
}

}  // namespace plat
