// The null window: nothing on screen, a clock that moves on 20 ms a frame,
// message boxes written to standard error. The player closes the window
// after kFrames frames, so a game over this backend starts and ends by
// itself. The template for a new backend: every call a window backend
// supplies, and nothing else.
#include <cstdio>

#include "platform/window/backend.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

constexpr uint32_t kFrames = 100;
constexpr uint32_t kFrameMs = 20;

bool g_in_pump = false;
uint32_t g_frame = 0;
uint32_t g_ticks = 0;

// The first peek after the queue ran empty starts a frame.
void start_frame() {
    ++g_frame;
    g_ticks += kFrameMs;
    Window& window = detail::the_window();
    if (g_frame == kFrames && window.alive) detail::post({&window, kMsgClose, 0, 0});
}

}  // namespace

bool window_register_class(const WindowClass& window_class) {
    return detail::register_class(window_class);
}

Window* window_create(const char* class_name, const char*, int, int, int, int) {
    return detail::make_window(class_name, nullptr);
}

void detail::backend_window_destroyed(Window*) {}

void cursor_show(bool) {}

bool backend::message_peek(Message* out) {
    return detail::peek_in_pump(g_in_pump, &start_frame, out);
}

uint32_t backend::ticks_ms() { return g_ticks; }

void backend::message_box(Window*, const char* text, const char* caption) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

}  // namespace plat
