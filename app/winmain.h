// The program entry, the window procedure and the frame loop.
#pragma once

#include <cstdint>

#include "platform/window/window.h"

// Runs the whole game. Returns the process exit status: 0 when the player
// ended the game (quit key, right mouse button, closed window), 1 when it could
// not start or a frame failed.
int WinMain(void* instance, void* previous_instance, char* command_line, int show_command);

intptr_t WndProc(plat::Window* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Everything of one frame after the message pump, up to the quit test: the
// game step, pacing, drawing and present. frame_counter counts frames up to
// the next measurement of the speed factor (0 at the start). The loop of
// WinMain runs it; so does the level fuzz target, without a window's loop.
void RunFrame(int& frame_counter);

// Called at the very end of every frame, after the present and the quit test
// (also when a frame ended early). The headless runner dumps state here.
using FrameEndHook = void (*)(void* context);
void set_frame_end_hook(FrameEndHook hook, void* context);
