// The window class, the game window and its message queue, the same for
// every backend: messages are dispatched to the window procedure, and a
// window that is asked to close is destroyed.
#include <deque>
#include <string>

#include "platform/window/window_internal.h"

namespace plat {
namespace detail {
namespace {

struct State {
    bool class_registered = false;
    WindowClass window_class{};
    std::string class_name;
    Window window;
    std::deque<Message> queue;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool register_class(const WindowClass& window_class) {
    if (window_class.proc == nullptr || window_class.name == nullptr) return false;
    State& s = state();
    s.window_class = window_class;
    s.class_name = window_class.name;
    s.class_registered = true;
    return true;
}

Window* make_window(const char* class_name, void* native) {
    State& s = state();
    if (!s.class_registered || class_name == nullptr || s.class_name != class_name || s.window.alive)
        return nullptr;
    s.window.proc = s.window_class.proc;
    s.window.alive = true;
    s.window.native = native;
    return &s.window;
}

Window& the_window() { return state().window; }

void post(const Message& message) { state().queue.push_back(message); }

bool take(Message* out) {
    State& s = state();
    if (s.queue.empty()) return false;
    *out = s.queue.front();
    s.queue.pop_front();
    return true;
}

bool peek_in_pump(bool& in_pump, void (*start_frame)(), Message* out) {
    if (!in_pump) {
        in_pump = true;
        start_frame();
    }
    if (take(out)) return true;
    in_pump = false;
    return false;
}

void reset() { state() = State{}; }

}  // namespace detail

void window_destroy(Window* window) {
    if (window == nullptr || !window->alive) return;
    window->alive = false;
    window->proc(window, kMsgDestroy, 0, 0);
    detail::backend_window_destroyed(window);
}

void message_translate(const Message*) {}

intptr_t message_dispatch(const Message* message) {
    Window* window = message->window;
    if (window == nullptr || !window->alive) return 0;
    return window->proc(window, message->id, message->wparam, message->lparam);
}

void message_post_quit(int exit_code) {
    detail::post({nullptr, kMsgQuit, static_cast<uintptr_t>(exit_code), 0});
}

intptr_t window_default_proc(Window* window, uint32_t id, uintptr_t, intptr_t) {
    if (id == kMsgClose) window_destroy(window);
    return 0;
}

}  // namespace plat
