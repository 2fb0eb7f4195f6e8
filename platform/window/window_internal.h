// What every window backend shares: the one game window, its class and its
// message queue. Layer-internal; the game sees only window.h.
#pragma once

#include "platform/window/window.h"

namespace plat {

struct Window {
    WindowProc proc = nullptr;
    bool alive = false;
    void* native = nullptr;  // the backend's own window, if it has one
};

namespace detail {

// Remembers the class; false when it lacks a procedure or a name, or the
// name is longer than 256 characters.
bool register_class(const WindowClass& window_class);
// The game window of the registered class, or null when the name does not
// match a registered class or the window already exists.
Window* make_window(const char* class_name, void* native);
Window& the_window();

// Queues a message; false, with the message dropped, when the queue is full.
bool post(const Message& message);
bool take(Message* out);

// A peek for the backends whose frames are pumps: the first peek after the
// queue ran empty calls start_frame (the frame's clock and input move on),
// the peeks after it hand out what is queued, and the one that finds the
// queue empty ends the pump.
bool peek_in_pump(bool& in_pump, void (*start_frame)(), Message* out);

// The display is gone: runs the game's handler, names what happened on
// standard error and ends the process with status 1, without the exit
// handlers (they would run while other threads still use what they destroy).
[[noreturn]] void display_lost(const char* what);

// Whether the player asked for a window instead of full screen (--window,
// see platform/settings.h, or STERNHATZ_WINDOW=1). Any other value but 0 gets a note on standard
// error and means full screen.
bool window_wanted();

// Forgets the class, the window and every queued message.
void reset();

}  // namespace detail
}  // namespace plat
