// What the other browser backend areas need from the browser window
// services: the page's focus, its keyboard and mouse, and a call at the
// start of every frame's pump.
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

// Called at the start of each frame's pump, after the clock advanced and the
// page's input was applied.
using FrameHook = void (*)(uint32_t frame, void* context);
void set_frame_hook(FrameHook hook, void* context);

}  // namespace plat::web
