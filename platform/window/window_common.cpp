// The window class, the game window and its message queue, the same for
// every backend: messages are dispatched to the window procedure, and a
// window that is asked to close is destroyed. Nothing here takes memory
// from the heap: the class name and the queue live in fixed tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/settings.h"
#include "platform/window/backend.h"
#include "platform/window/window_internal.h"

namespace plat {
namespace detail {
namespace {

// The longest class name the classic API takes, and how many messages wait
// at most; one more is dropped (the pump empties the queue every frame).
constexpr size_t kMaxClassName = 256;
constexpr size_t kQueueLength = 64;

struct State {
    bool class_registered = false;
    WindowClass window_class{};
    char class_name[kMaxClassName + 1] = {};
    Window window;
    Message queue[kQueueLength] = {};
    size_t first = 0;  // the oldest waiting message
    size_t waiting = 0;
    DisplayLostHandler display_lost = nullptr;
};

State& state() {
    static State s;
    return s;
}

}  // namespace

bool register_class(const WindowClass& window_class) {
    if (window_class.proc == nullptr || window_class.name == nullptr) return false;
    const size_t length = std::strlen(window_class.name);
    if (length > kMaxClassName) return false;
    State& s = state();
    s.window_class = window_class;
    std::memcpy(s.class_name, window_class.name, length + 1);
    s.class_registered = true;
    return true;
}

Window* make_window(const char* class_name, void* native) {
    State& s = state();
    if (!s.class_registered || class_name == nullptr ||
        std::strcmp(s.class_name, class_name) != 0 || s.window.alive)
        return nullptr;
    s.window.proc = s.window_class.proc;
    s.window.alive = true;
    s.window.native = native;
    return &s.window;
}

Window& the_window() { return state().window; }

bool post(const Message& message) {
    State& s = state();
    if (s.waiting == kQueueLength) return false;
    s.queue[(s.first + s.waiting) % kQueueLength] = message;
    ++s.waiting;
    return true;
}

bool take(Message* out) {
    State& s = state();
    if (s.waiting == 0) return false;
    *out = s.queue[s.first];
    s.first = (s.first + 1) % kQueueLength;
    --s.waiting;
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

void display_lost(const char* what) {
    // Once: a handler that touches the display again must not come back here.
    static bool ending = false;
    const DisplayLostHandler handler = ending ? nullptr : state().display_lost;
    ending = true;
    if (handler != nullptr) handler();
    std::fprintf(stderr, "sternhatz-2d: %s; the game ends\n", what);
    std::_Exit(1);
}

bool window_wanted() {
    if (settings().window) return true;  // --window
    const char* v = std::getenv("STERNHATZ_WINDOW");
    bool window = false;
    if (v == nullptr || window_value(v, &window)) return window;
    std::fprintf(stderr, "STERNHATZ_WINDOW=%s: not understood (1 opens a window); full screen\n",
                 v);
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

void window_on_display_lost(DisplayLostHandler handler) { detail::state().display_lost = handler; }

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
