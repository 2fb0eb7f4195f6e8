// Keyboard scan codes: the index into the 256-byte keyboard state. The codes
// are the PC keyboard's set-1 scan codes; keys that the keyboard sends with
// an 0xE0 prefix (arrows, the editing block, right Ctrl and Alt, keypad Enter
// and /) carry the 0x80 bit, so arrow Up is 0xC8 while 0x48 is the keypad's 8.
//
// One table gives every key its code, its usual name (as the input script
// writes it) and the scancode that produces it. Scancodes are the USB HID
// keyboard usages (A is 4, Escape 41), with the media and browser keys
// numbered from 258 on; SDL2 and the browser page number keys the same way.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace inp {

// The codes the game and the tests name directly.
enum Key : uint8_t {
    kKeyEscape = 0x01,
    kKey1 = 0x02,
    kKey0 = 0x0B,
    kKeyMinus = 0x0C,
    kKeyBack = 0x0E,
    kKeyTab = 0x0F,
    kKeyQ = 0x10,
    kKeyW = 0x11,
    kKeyY = 0x15,
    kKeyReturn = 0x1C,
    kKeyLControl = 0x1D,
    kKeyA = 0x1E,
    kKeyLShift = 0x2A,
    kKeyZ = 0x2C,
    kKeySpace = 0x39,
    kKeyF1 = 0x3B,
    kKeyF2 = 0x3C,
    kKeyF3 = 0x3D,
    kKeyF4 = 0x3E,
    kKeyNumpad8 = 0x48,
    kKeyNumpadEnter = 0x9C,
    kKeyRControl = 0x9D,
    kKeyDivide = 0xB5,
    kKeyRMenu = 0xB8,
    kKeyHome = 0xC7,
    kKeyUp = 0xC8,
    kKeyPrior = 0xC9,
    kKeyLeft = 0xCB,
    kKeyRight = 0xCD,
    kKeyEnd = 0xCF,
    kKeyDown = 0xD0,
    kKeyNext = 0xD1,
    kKeyInsert = 0xD2,
    kKeyDelete = 0xD3,
};

constexpr uint8_t kKeyHeld = 0x80;  // the bit of a key's state byte while it is held

struct KeyInfo {
    uint8_t code;
    const char* name;   // upper case, without any prefix
    uint16_t scancode;  // the scancode of this key, 0 for none
};

// Every row of the table, in code order. A code may have several rows: its
// usual name first, then other names it is known by, and further
// scancodes that mean the same key.
std::span<const KeyInfo> key_table();

// The code of a key name (upper or lower case), or -1 for an unknown name.
int key_code(std::string_view name);

// The usual name of a code, or null when no key has it.
const char* key_name(uint8_t code);

}  // namespace inp
