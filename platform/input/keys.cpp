/*
 * Keeps one constant table that links key codes with names and scancodes, and answers lookups in
 * both directions. key_code() goes from a name to a code, ignoring case, and key_name() goes from
 * a code to a name. Both scan from the top and return the first match, so among rows sharing a
 * code the order decides which name is reported. key_table() exposes the same rows, including the
 * scancodes, which neither lookup uses.
 */
#include "platform/input/keys.h"

#include <cctype>

namespace inp {

namespace {

// Code order. Rows after the first of a code are other names (no scancode)
// or further scancodes of the same key (the name repeated).
constexpr KeyInfo kKeys[] = {
    {0x01, "ESCAPE", 41},
    {0x02, "1", 30},
    {0x03, "2", 31},
    {0x04, "3", 32},
    {0x05, "4", 33},
    {0x06, "5", 34},
    {0x07, "6", 35},
    {0x08, "7", 36},
    {0x09, "8", 37},
    {0x0A, "9", 38},
    {0x0B, "0", 39},
    {0x0C, "MINUS", 45},
    {0x0D, "EQUALS", 46},
    {0x0E, "BACK", 42},
    {0x0E, "BACKSPACE", 0},
    {0x0F, "TAB", 43},
    {0x10, "Q", 20},
    {0x11, "W", 26},
    {0x12, "E", 8},
    {0x13, "R", 21},
    {0x14, "T", 23},
    {0x15, "Y", 28},
    {0x16, "U", 24},
    {0x17, "I", 12},
    {0x18, "O", 18},
    {0x19, "P", 19},
    {0x1A, "LBRACKET", 47},
    {0x1B, "RBRACKET", 48},
    {0x1C, "RETURN", 40},
    {0x1D, "LCONTROL", 224},
    {0x1E, "A", 4},
    {0x1F, "S", 22},
    {0x20, "D", 7},
    {0x21, "F", 9},
    {0x22, "G", 10},
    {0x23, "H", 11},
    {0x24, "J", 13},
    {0x25, "K", 14},
    {0x26, "L", 15},
    {0x27, "SEMICOLON", 51},
    {0x28, "APOSTROPHE", 52},
    {0x29, "GRAVE", 53},
    {0x2A, "LSHIFT", 225},
    {0x2B, "BACKSLASH", 49},
    {0x2B, "BACKSLASH", 50},  // the same key on ISO keyboards
    {0x2C, "Z", 29},
    {0x2D, "X", 27},
    {0x2E, "C", 6},
    {0x2F, "V", 25},
    {0x30, "B", 5},
    {0x31, "N", 17},
    {0x32, "M", 16},
    {0x33, "COMMA", 54},
    {0x34, "PERIOD", 55},
    {0x35, "SLASH", 56},
    {0x36, "RSHIFT", 229},
    {0x37, "MULTIPLY", 85},
    {0x37, "NUMPADSTAR", 0},
    {0x38, "LMENU", 226},
    {0x38, "LALT", 0},
    {0x39, "SPACE", 44},
    {0x3A, "CAPITAL", 57},
    {0x3A, "CAPSLOCK", 0},
    {0x3B, "F1", 58},
    {0x3C, "F2", 59},
    {0x3D, "F3", 60},
    {0x3E, "F4", 61},
    {0x3F, "F5", 62},
    {0x40, "F6", 63},
    {0x41, "F7", 64},
    {0x42, "F8", 65},
    {0x43, "F9", 66},
    {0x44, "F10", 67},
    {0x45, "NUMLOCK", 83},
    {0x46, "SCROLL", 71},
    {0x47, "NUMPAD7", 95},
    {0x48, "NUMPAD8", 96},
    {0x49, "NUMPAD9", 97},
    {0x4A, "SUBTRACT", 86},
    {0x4A, "NUMPADMINUS", 0},
    {0x4B, "NUMPAD4", 92},
    {0x4C, "NUMPAD5", 93},
    {0x4D, "NUMPAD6", 94},
    {0x4E, "ADD", 87},
    {0x4E, "NUMPADPLUS", 0},
    {0x4F, "NUMPAD1", 89},
    {0x50, "NUMPAD2", 90},
    {0x51, "NUMPAD3", 91},
    {0x52, "NUMPAD0", 98},
    {0x53, "DECIMAL", 99},
    {0x53, "NUMPADPERIOD", 0},
    {0x56, "OEM_102", 100},  // < > | on ISO keyboards
    {0x57, "F11", 68},
    {0x58, "F12", 69},
    {0x64, "F13", 104},
    {0x65, "F14", 105},
    {0x66, "F15", 106},
    {0x70, "KANA", 136},
    {0x73, "ABNT_C1", 135},
    {0x79, "CONVERT", 138},
    {0x7B, "NOCONVERT", 139},
    {0x7D, "YEN", 137},
    {0x7E, "ABNT_C2", 0},
    {0x8D, "NUMPADEQUALS", 103},
    {0x90, "PREVTRACK", 259},
    {0x90, "CIRCUMFLEX", 0},
    {0x91, "AT", 0},
    {0x92, "COLON", 0},
    {0x93, "UNDERLINE", 0},
    {0x94, "KANJI", 0},
    {0x95, "STOP", 0},
    {0x96, "AX", 0},
    {0x97, "UNLABELED", 0},
    {0x99, "NEXTTRACK", 258},
    {0x9C, "NUMPADENTER", 88},
    {0x9D, "RCONTROL", 228},
    {0xA0, "MUTE", 127},
    {0xA0, "MUTE", 262},
    {0xA1, "CALCULATOR", 266},
    {0xA2, "PLAYPAUSE", 261},
    {0xA4, "MEDIASTOP", 260},
    {0xAE, "VOLUMEDOWN", 129},
    {0xB0, "VOLUMEUP", 128},
    {0xB2, "WEBHOME", 269},
    {0xB3, "NUMPADCOMMA", 133},
    {0xB5, "DIVIDE", 84},
    {0xB5, "NUMPADSLASH", 0},
    {0xB7, "SYSRQ", 70},
    {0xB8, "RMENU", 230},
    {0xB8, "RALT", 0},
    {0xC5, "PAUSE", 72},
    {0xC7, "HOME", 74},
    {0xC8, "UP", 82},
    {0xC8, "UPARROW", 0},
    {0xC9, "PRIOR", 75},
    {0xC9, "PGUP", 0},
    {0xCB, "LEFT", 80},
    {0xCB, "LEFTARROW", 0},
    {0xCD, "RIGHT", 79},
    {0xCD, "RIGHTARROW", 0},
    {0xCF, "END", 77},
    {0xD0, "DOWN", 81},
    {0xD0, "DOWNARROW", 0},
    {0xD1, "NEXT", 78},
    {0xD1, "PGDN", 0},
    {0xD2, "INSERT", 73},
    {0xD3, "DELETE", 76},
    {0xDB, "LWIN", 227},
    {0xDC, "RWIN", 231},
    {0xDD, "APPS", 101},
    {0xDE, "POWER", 102},
    {0xDF, "SLEEP", 282},
    {0xE3, "WAKE", 0},
    {0xE5, "WEBSEARCH", 268},
    {0xE6, "WEBFAVORITES", 274},
    {0xE7, "WEBREFRESH", 273},
    {0xE8, "WEBSTOP", 272},
    {0xE9, "WEBFORWARD", 271},
    {0xEA, "WEBBACK", 270},
    {0xEB, "MYCOMPUTER", 267},
    {0xEC, "MAIL", 265},
    {0xED, "MEDIASELECT", 263},
};

// Raises only the first argument to upper case, so the names in the table must be written in
// capitals or they would never match.
bool same_name(std::string_view a, const char* b) {
    for (char c : a) {
        // The table name has run out while the token goes on, as when "UPARROW" is compared with
        // "UP".
        if (*b == '\0') return false;
        // The cast matters because std::toupper is undefined for negative values, which a plain
        // char above 0x7F may have.
        if (std::toupper(static_cast<unsigned char>(c)) != *b) return false;
        ++b;
    }
    // Both must end together. "up" matches the first two letters of "UPARROW", but b then points
    // at the A and the names differ.
    return *b == '\0';
}

}  // namespace

// The span refers to the static table itself, so it stays valid for the whole run and callers need
// not copy it.
std::span<const KeyInfo> key_table() { return kKeys; }

// Accepts each name of a key: "BACK" and "BACKSPACE" both give 0x0E. Codes in the table stay below
// 256, which lets InputScript::parse() use the result as a bit index.
int key_code(std::string_view name) {
    for (const KeyInfo& key : kKeys) {
        if (same_name(name, key.name)) return key.code;
    }
    // No valid code is negative, so callers can tell an unknown or empty name by the sign.
    return -1;
}

// Gives the name in the first row of the code, so 0x0E yields "BACK" and 0xC8 yields "UP", not
// their other names. The text is a literal in the table and must not be freed.
const char* key_name(uint8_t code) {
    for (const KeyInfo& key : kKeys) {
        if (key.code == code) return key.name;
    }
    // Many codes have no row, 0x00 and 0x54 among them, so callers must be ready for null.
    return nullptr;
}

}  // namespace inp
