// The game's only view of input: 18 flags, rewritten once per frame from the
// input state that the device reads fill.
#pragma once

#include <cstdint>

constexpr int kKeyFlagAnzahl = 18;
extern int32_t key_flags[kKeyFlagAnzahl];

// The entries of key_flags. Each is 1 while any of its keys or joystick moves
// is held (Key_Flags_setzen says which); the game reads the first eight and
// the level-1 key, the others only exist.
constexpr int kTasteLaser = 0;   // fire the laser
constexpr int kTasteRakete = 1;  // fire a rocket
constexpr int kTasteMaus = 2;    // the left mouse button
constexpr int kTasteEnde = 3;    // quit at the end of the frame
constexpr int kTasteUnten = 4;   // move down the screen
constexpr int kTasteOben = 5;    // move up the screen
constexpr int kTasteRechts = 6;  // move right
constexpr int kTasteLinks = 7;   // move left
constexpr int kTasteA = 8;
constexpr int kTasteZ = 9;       // the key left of X (Y on German keyboards)
constexpr int kTasteW = 10;      // also the joystick right with button 1 held
constexpr int kTasteQ = 11;      // also the joystick left with button 1 held
constexpr int kTasteRueck = 12;  // Backspace
constexpr int kTasteF1 = 13;
constexpr int kTasteF3 = 14;  // F3 before F2
constexpr int kTasteF2 = 15;
constexpr int kTasteF4 = 16;
constexpr int kTasteLevel1 = 17;  // load the first level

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
