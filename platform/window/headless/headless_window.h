// Control of the headless window services, for tests and the headless runner.
// A frame is one message pump: the first message_peek after the queue ran
// empty starts the next frame, advances the virtual clock and runs the frame
// hooks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::headless {

struct WindowConfig {
    bool fail_register = false;
    bool fail_create = false;
    uint32_t tick_start = 3600000;  // the tick counter before the first frame
    uint32_t tick_step = 20;        // added at the start of every frame's pump
    uint32_t close_at_frame = 0;    // the player closes the window in this frame's pump; 0 never
};

WindowConfig& window_config();

// Back to the defaults: no window, empty queue, frame 0, no hooks, focus on,
// no message boxes recorded.
void reset();

// The frame whose pump ran last (1 for the first frame of the loop), 0 before.
uint32_t frame();

// Called at the start of each frame's pump, after the clock advanced.
using FrameHook = void (*)(uint32_t frame, void* context);
void add_frame_hook(FrameHook hook, void* context);
// Removes the hook added with the same function and context, if any.
void remove_frame_hook(FrameHook hook, void* context);

// Every message box shown so far, as "CAPTION: TEXT".
const std::vector<std::string>& message_boxes();
// Also echo each message box to standard error (the runner does).
void set_message_boxes_to_stderr(bool on);

// Whether the game window has the input focus (on by default). Input devices
// lose their acquisition when it goes.
bool has_focus();
void set_focus(bool focus);

}  // namespace plat::headless
