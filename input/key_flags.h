// The game's only view of input: 18 flags, rewritten once per frame from the
// input state that the device reads fill.
#pragma once

#include <cstdint>

constexpr int kKeyFlagAnzahl = 18;
extern int32_t key_flags[kKeyFlagAnzahl];

// The input state, filled by the device reads of DI_Update.
extern uint8_t keyboard_state[256];  // by scan code, bit 7 while the key is down
extern int32_t mouse_left;           // 1 while the left mouse button is down
extern int32_t mouse_right;          // 1 while the right mouse button is down
extern int32_t joystick_x;           // -1000..1000, negative = left
extern int32_t joystick_y;           // -1000..1000, negative = up
extern int32_t joystick_buttons[4];  // 1 while the button is down
// 1 once DI_Init's enumeration has found a game controller; DI_Release
// clears it.
extern int32_t joystick_present;

// Writes all 18 entries of key_flags from the input state (and
// joystick_present). Pure logic: needs no device.
void Key_Flags_setzen();
