// State of the frame loop that every subsystem reads.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

// Nonzero ends the main loop at its next test.
extern int quit_flag;
// Time scale of the frame: 1.0 at 50 frames per second, 2.0 at 25, 0.5 at 100.
extern float speed_factor;
// Frames per second, measured over the last 25 frames.
extern int framerate;
// Tick count at the start of the frame in which the frame rate was last measured.
extern uint32_t last_tick;
// The game's one window: focus of the device, owner of input and message boxes.
extern plat::Window* game_window;

// quit_flag, speed_factor, framerate and last_tick back to their values at
// program start; the window stays (it is WinMain's).
void Frame_zuruecksetzen();
