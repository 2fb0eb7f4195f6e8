/*
 * Defines the frame loop's shared globals and resets all but game_window.
 */
#include "base/frame_state.h"

int quit_flag = 0;
float speed_factor = 1.0f;
int framerate = 0;
uint32_t last_tick = 0;
plat::Window* game_window = nullptr;

void Frame_zuruecksetzen() {
    quit_flag = 0;
    speed_factor = 1.0f;
    framerate = 0;
    last_tick = 0;
}
