// What the other browser backend areas need from the browser window
// services: the page's focus, its keyboard and mouse, and a call when a
// frame's work is done.
#pragma once

#include <cstdint>

namespace plat::web {

// Whether the page is in front (its tab is visible).
bool has_focus();

// The page's keys by SDL scancode (the USB usage the browser's key code
// names): one byte per scancode, 1 while held or when pressed since the last
// take, so that a tap shorter than one frame still reads as held once.
constexpr int kScancodes = 512;
void take_keys(uint8_t* out);

// The mouse buttons held or pressed since the last take: bit 0 left, 1 right,
// 2 middle, 3 back.
uint32_t take_mouse_buttons();

// Milliseconds of game time each frame's pump adds on the virtual clock; 0
// when the page runs on the real clock.
uint32_t virtual_tick_step();

// Called when a frame's work is done (at the start of the next frame's pump),
// before the page waits for the next frame: frame is the frame just done, 0
// before the first. Each call stands for one clock step.
using FrameHook = void (*)(uint32_t frame, void* context);
void set_frame_hook(FrameHook hook, void* context);

}  // namespace plat::web
