// Window services of the platform layer: one top-level window, its message
// queue and window procedure, the millisecond tick counter and the modal
// message box. The game sees only this header; each backend (SDL2, headless,
// browser, Windows) implements it, supplying what platform/window/backend.h
// lists.
#pragma once

#include <cstdint>

namespace plat {

struct Window;  // opaque, owned by the backend

// Message identifiers the game may see. The values follow the usual Windows
// numbering so that logs and tests read naturally.
enum : uint32_t {
    kMsgDestroy = 0x0002,   // the window is being destroyed
    kMsgActivate = 0x0006,  // wparam: 1 the window got the focus, 0 it lost it
    kMsgClose = 0x0010,     // the user asked to close the window
    kMsgQuit = 0x0012,      // posted by message_post_quit; wparam is the exit code
};

struct Message {
    Window* window;
    uint32_t id;
    uintptr_t wparam;
    intptr_t lparam;
};

using WindowProc = intptr_t (*)(Window* window, uint32_t id, uintptr_t wparam, intptr_t lparam);

struct WindowClass {
    uint32_t style;
    WindowProc proc;
    const char* name;
};

// Registers the class; false when it cannot be registered.
bool window_register_class(const WindowClass& window_class);

// Creates a top-level popup window of the registered class. Returns null on
// failure. The window is not shown until a full-screen device takes it over.
Window* window_create(const char* class_name, const char* title, int x, int y, int width,
                      int height);

// Destroys the window: its procedure receives kMsgDestroy synchronously.
void window_destroy(Window* window);

// Hides (false) or shows (true) the mouse cursor over the game window.
void cursor_show(bool show);

// Takes the next message from the queue without waiting; false when the queue
// is empty.
bool message_peek(Message* out);
void message_translate(const Message* message);
// Hands the message to the procedure of its window and returns its result.
intptr_t message_dispatch(const Message* message);
// Queues kMsgQuit with the exit code as wparam.
void message_post_quit(int exit_code);
// What a window does with a message its procedure does not handle:
// kMsgClose destroys the window, everything else returns 0.
intptr_t window_default_proc(Window* window, uint32_t id, uintptr_t wparam, intptr_t lparam);

// Milliseconds since an arbitrary start, unsigned 32-bit, wrapping.
uint32_t ticks_ms();

// A modal notice with caption and text that returns once acknowledged.
void message_box(Window* owner, const char* text, const char* caption);

// What the game does when its display is gone for good (the X server went
// away in the middle of a frame): stop its sound, end its log and its
// recording. The platform then says so on standard error and ends the
// process with status 1; nothing returns to the frame. Null: only that.
using DisplayLostHandler = void (*)();
void window_on_display_lost(DisplayLostHandler handler);

}  // namespace plat
