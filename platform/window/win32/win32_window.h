// What the other Windows backend areas need from the Windows window services.
#pragma once

#include <windows.h>

#include "platform/window/window.h"

namespace plat::win32 {

// The program's instance handle.
HINSTANCE instance();

// The native window of the game window, or null before it exists and after
// it was destroyed.
HWND game_hwnd();
// The native window of a window the game holds; null for null or a
// destroyed one.
HWND window_handle(plat::Window* window);

// Whether the player asked for a window instead of full screen
// (STERNHATZ_WINDOW=1); the window is then an ordinary one with a frame,
// kWindowWidth x kWindowHeight inside, and already shown.
bool windowed();
constexpr int kWindowWidth = 1024;
constexpr int kWindowHeight = 768;

// Whether the game window has the keyboard focus.
bool has_focus();

}  // namespace plat::win32
