// The SDL2 presenter: puts each finished frame on the screen. Layer-internal,
// shared by the SDL2 graphics object and its present hook.
#pragma once

#include <cstdint>

namespace gfx::sdl {

// Shows the game window on the given SDL display (full screen, or as a window
// when the player asked for one) and prepares presenting width x height
// frames. False, with a message on standard error, when that is impossible.
bool presenter_open(int display, uint32_t width, uint32_t height);
void presenter_close();

}  // namespace gfx::sdl
