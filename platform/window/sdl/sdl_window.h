// What the other SDL2 backend areas need from the SDL2 window services.
#pragma once

#include <SDL.h>

namespace plat::sdl {

// Initialises the SDL subsystems once (video, events, game controller, audio
// are initialised by whichever area needs them first).
bool ensure_init(Uint32 subsystems);

// The SDL window of the game window, or null before it exists.
SDL_Window* sdl_window();

// Whether the game window has the keyboard focus. Before the window has
// received its first focus event (desktops hand it over a moment late) this
// is true, so acquiring input at start-up never fails merely because the
// focus has not arrived yet.
bool has_focus();

// Keys and mouse buttons pressed since the last take, so that a tap shorter
// than one frame still reads as held once. take_key_presses fills one byte
// per SDL scancode (SDL_NUM_SCANCODES of them) with 1 for a press.
void take_key_presses(Uint8* out);
Uint32 take_mouse_presses();  // SDL_BUTTON masks

}  // namespace plat::sdl
