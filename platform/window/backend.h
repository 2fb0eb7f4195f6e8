// What a window backend supplies: every call below, and nothing else. A
// backend is one folder of its own (platform/window/<name>/); the null
// backend (null/) is the one to copy. The shared code (window_common.cpp)
// keeps the class, the one window and its message queue (window_internal.h);
// a backend builds on it. Everything else of window.h is shared code or the
// replay shim's (replay_shim.cpp), which stands in front of the calls in
// plat::backend.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

namespace plat {
// Under their public names (window.h):
// Hands the class to detail::register_class and answers what it answers; it
// may refuse on its own (false) when the system refuses.
bool window_register_class(const WindowClass& window_class);
// Makes its own window, if it has one, and answers detail::make_window's
// window holding it in Window::native; null, with nothing left behind, when
// either fails. Never shows a message box.
Window* window_create(const char* class_name, const char* title, int x, int y, int width,
                      int height);
// Shows or hides the pointer over the window; never fails.
void cursor_show(bool show);
}  // namespace plat

namespace plat::backend {
// The milliseconds since some fixed moment, counting up (and wrapping after
// 2^32). Never blocks, never fails.
uint32_t ticks_ms();
// One message of the queue, or false when it is empty: the backend moves
// what the system delivered (focus, close, quit) into the queue with
// detail::post and answers detail::take. Never blocks. A backend whose frames
// are pumps starts its frame here (detail::peek_in_pump).
bool message_peek(Message* out);
// Shows the text modally when the system can, and always writes
// "CAPTION: TEXT" where a player or a log can read it (standard error at
// least). Returns when the box is closed; never fails, never ends the process.
void message_box(Window* owner, const char* text, const char* caption);
}  // namespace plat::backend

namespace plat::detail {
// The window was destroyed (its procedure has seen kMsgDestroy): the backend
// lets go of its own window. Never touches the queue.
void backend_window_destroyed(Window* window);
}  // namespace plat::detail
