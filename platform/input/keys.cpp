#include "platform/input/keys.h"

#include <SDL_scancode.h>

#include <cctype>

namespace inp {

namespace {

constexpr uint16_t sc(SDL_Scancode s) { return static_cast<uint16_t>(s); }

// Code order. Rows after the first of a code are other names (no scancode)
// or further scancodes of the same key (the name repeated).
constexpr KeyInfo kKeys[] = {
    {0x01, "ESCAPE", sc(SDL_SCANCODE_ESCAPE)},
    {0x02, "1", sc(SDL_SCANCODE_1)},
    {0x03, "2", sc(SDL_SCANCODE_2)},
    {0x04, "3", sc(SDL_SCANCODE_3)},
    {0x05, "4", sc(SDL_SCANCODE_4)},
    {0x06, "5", sc(SDL_SCANCODE_5)},
    {0x07, "6", sc(SDL_SCANCODE_6)},
    {0x08, "7", sc(SDL_SCANCODE_7)},
    {0x09, "8", sc(SDL_SCANCODE_8)},
    {0x0A, "9", sc(SDL_SCANCODE_9)},
    {0x0B, "0", sc(SDL_SCANCODE_0)},
    {0x0C, "MINUS", sc(SDL_SCANCODE_MINUS)},
    {0x0D, "EQUALS", sc(SDL_SCANCODE_EQUALS)},
    {0x0E, "BACK", sc(SDL_SCANCODE_BACKSPACE)},
    {0x0E, "BACKSPACE", 0},
    {0x0F, "TAB", sc(SDL_SCANCODE_TAB)},
    {0x10, "Q", sc(SDL_SCANCODE_Q)},
    {0x11, "W", sc(SDL_SCANCODE_W)},
    {0x12, "E", sc(SDL_SCANCODE_E)},
    {0x13, "R", sc(SDL_SCANCODE_R)},
    {0x14, "T", sc(SDL_SCANCODE_T)},
    {0x15, "Y", sc(SDL_SCANCODE_Y)},
    {0x16, "U", sc(SDL_SCANCODE_U)},
    {0x17, "I", sc(SDL_SCANCODE_I)},
    {0x18, "O", sc(SDL_SCANCODE_O)},
    {0x19, "P", sc(SDL_SCANCODE_P)},
    {0x1A, "LBRACKET", sc(SDL_SCANCODE_LEFTBRACKET)},
    {0x1B, "RBRACKET", sc(SDL_SCANCODE_RIGHTBRACKET)},
    {0x1C, "RETURN", sc(SDL_SCANCODE_RETURN)},
    {0x1D, "LCONTROL", sc(SDL_SCANCODE_LCTRL)},
    {0x1E, "A", sc(SDL_SCANCODE_A)},
    {0x1F, "S", sc(SDL_SCANCODE_S)},
    {0x20, "D", sc(SDL_SCANCODE_D)},
    {0x21, "F", sc(SDL_SCANCODE_F)},
    {0x22, "G", sc(SDL_SCANCODE_G)},
    {0x23, "H", sc(SDL_SCANCODE_H)},
    {0x24, "J", sc(SDL_SCANCODE_J)},
    {0x25, "K", sc(SDL_SCANCODE_K)},
    {0x26, "L", sc(SDL_SCANCODE_L)},
    {0x27, "SEMICOLON", sc(SDL_SCANCODE_SEMICOLON)},
    {0x28, "APOSTROPHE", sc(SDL_SCANCODE_APOSTROPHE)},
    {0x29, "GRAVE", sc(SDL_SCANCODE_GRAVE)},
    {0x2A, "LSHIFT", sc(SDL_SCANCODE_LSHIFT)},
    {0x2B, "BACKSLASH", sc(SDL_SCANCODE_BACKSLASH)},
    {0x2B, "BACKSLASH", sc(SDL_SCANCODE_NONUSHASH)},  // the same key on ISO keyboards
    {0x2C, "Z", sc(SDL_SCANCODE_Z)},
    {0x2D, "X", sc(SDL_SCANCODE_X)},
    {0x2E, "C", sc(SDL_SCANCODE_C)},
    {0x2F, "V", sc(SDL_SCANCODE_V)},
    {0x30, "B", sc(SDL_SCANCODE_B)},
    {0x31, "N", sc(SDL_SCANCODE_N)},
    {0x32, "M", sc(SDL_SCANCODE_M)},
    {0x33, "COMMA", sc(SDL_SCANCODE_COMMA)},
    {0x34, "PERIOD", sc(SDL_SCANCODE_PERIOD)},
    {0x35, "SLASH", sc(SDL_SCANCODE_SLASH)},
    {0x36, "RSHIFT", sc(SDL_SCANCODE_RSHIFT)},
    {0x37, "MULTIPLY", sc(SDL_SCANCODE_KP_MULTIPLY)},
    {0x37, "NUMPADSTAR", 0},
    {0x38, "LMENU", sc(SDL_SCANCODE_LALT)},
    {0x38, "LALT", 0},
    {0x39, "SPACE", sc(SDL_SCANCODE_SPACE)},
    {0x3A, "CAPITAL", sc(SDL_SCANCODE_CAPSLOCK)},
    {0x3A, "CAPSLOCK", 0},
    {0x3B, "F1", sc(SDL_SCANCODE_F1)},
    {0x3C, "F2", sc(SDL_SCANCODE_F2)},
    {0x3D, "F3", sc(SDL_SCANCODE_F3)},
    {0x3E, "F4", sc(SDL_SCANCODE_F4)},
    {0x3F, "F5", sc(SDL_SCANCODE_F5)},
    {0x40, "F6", sc(SDL_SCANCODE_F6)},
    {0x41, "F7", sc(SDL_SCANCODE_F7)},
    {0x42, "F8", sc(SDL_SCANCODE_F8)},
    {0x43, "F9", sc(SDL_SCANCODE_F9)},
    {0x44, "F10", sc(SDL_SCANCODE_F10)},
    {0x45, "NUMLOCK", sc(SDL_SCANCODE_NUMLOCKCLEAR)},
    {0x46, "SCROLL", sc(SDL_SCANCODE_SCROLLLOCK)},
    {0x47, "NUMPAD7", sc(SDL_SCANCODE_KP_7)},
    {0x48, "NUMPAD8", sc(SDL_SCANCODE_KP_8)},
    {0x49, "NUMPAD9", sc(SDL_SCANCODE_KP_9)},
    {0x4A, "SUBTRACT", sc(SDL_SCANCODE_KP_MINUS)},
    {0x4A, "NUMPADMINUS", 0},
    {0x4B, "NUMPAD4", sc(SDL_SCANCODE_KP_4)},
    {0x4C, "NUMPAD5", sc(SDL_SCANCODE_KP_5)},
    {0x4D, "NUMPAD6", sc(SDL_SCANCODE_KP_6)},
    {0x4E, "ADD", sc(SDL_SCANCODE_KP_PLUS)},
    {0x4E, "NUMPADPLUS", 0},
    {0x4F, "NUMPAD1", sc(SDL_SCANCODE_KP_1)},
    {0x50, "NUMPAD2", sc(SDL_SCANCODE_KP_2)},
    {0x51, "NUMPAD3", sc(SDL_SCANCODE_KP_3)},
    {0x52, "NUMPAD0", sc(SDL_SCANCODE_KP_0)},
    {0x53, "DECIMAL", sc(SDL_SCANCODE_KP_PERIOD)},
    {0x53, "NUMPADPERIOD", 0},
    {0x56, "OEM_102", sc(SDL_SCANCODE_NONUSBACKSLASH)},  // < > | on ISO keyboards
    {0x57, "F11", sc(SDL_SCANCODE_F11)},
    {0x58, "F12", sc(SDL_SCANCODE_F12)},
    {0x64, "F13", sc(SDL_SCANCODE_F13)},
    {0x65, "F14", sc(SDL_SCANCODE_F14)},
    {0x66, "F15", sc(SDL_SCANCODE_F15)},
    {0x70, "KANA", sc(SDL_SCANCODE_INTERNATIONAL2)},
    {0x73, "ABNT_C1", sc(SDL_SCANCODE_INTERNATIONAL1)},
    {0x79, "CONVERT", sc(SDL_SCANCODE_INTERNATIONAL4)},
    {0x7B, "NOCONVERT", sc(SDL_SCANCODE_INTERNATIONAL5)},
    {0x7D, "YEN", sc(SDL_SCANCODE_INTERNATIONAL3)},
    {0x7E, "ABNT_C2", 0},
    {0x8D, "NUMPADEQUALS", sc(SDL_SCANCODE_KP_EQUALS)},
    {0x90, "PREVTRACK", sc(SDL_SCANCODE_AUDIOPREV)},
    {0x90, "CIRCUMFLEX", 0},
    {0x91, "AT", 0},
    {0x92, "COLON", 0},
    {0x93, "UNDERLINE", 0},
    {0x94, "KANJI", 0},
    {0x95, "STOP", 0},
    {0x96, "AX", 0},
    {0x97, "UNLABELED", 0},
    {0x99, "NEXTTRACK", sc(SDL_SCANCODE_AUDIONEXT)},
    {0x9C, "NUMPADENTER", sc(SDL_SCANCODE_KP_ENTER)},
    {0x9D, "RCONTROL", sc(SDL_SCANCODE_RCTRL)},
    {0xA0, "MUTE", sc(SDL_SCANCODE_MUTE)},
    {0xA0, "MUTE", sc(SDL_SCANCODE_AUDIOMUTE)},
    {0xA1, "CALCULATOR", sc(SDL_SCANCODE_CALCULATOR)},
    {0xA2, "PLAYPAUSE", sc(SDL_SCANCODE_AUDIOPLAY)},
    {0xA4, "MEDIASTOP", sc(SDL_SCANCODE_AUDIOSTOP)},
    {0xAE, "VOLUMEDOWN", sc(SDL_SCANCODE_VOLUMEDOWN)},
    {0xB0, "VOLUMEUP", sc(SDL_SCANCODE_VOLUMEUP)},
    {0xB2, "WEBHOME", sc(SDL_SCANCODE_AC_HOME)},
    {0xB3, "NUMPADCOMMA", sc(SDL_SCANCODE_KP_COMMA)},
    {0xB5, "DIVIDE", sc(SDL_SCANCODE_KP_DIVIDE)},
    {0xB5, "NUMPADSLASH", 0},
    {0xB7, "SYSRQ", sc(SDL_SCANCODE_PRINTSCREEN)},
    {0xB8, "RMENU", sc(SDL_SCANCODE_RALT)},
    {0xB8, "RALT", 0},
    {0xC5, "PAUSE", sc(SDL_SCANCODE_PAUSE)},
    {0xC7, "HOME", sc(SDL_SCANCODE_HOME)},
    {0xC8, "UP", sc(SDL_SCANCODE_UP)},
    {0xC8, "UPARROW", 0},
    {0xC9, "PRIOR", sc(SDL_SCANCODE_PAGEUP)},
    {0xC9, "PGUP", 0},
    {0xCB, "LEFT", sc(SDL_SCANCODE_LEFT)},
    {0xCB, "LEFTARROW", 0},
    {0xCD, "RIGHT", sc(SDL_SCANCODE_RIGHT)},
    {0xCD, "RIGHTARROW", 0},
    {0xCF, "END", sc(SDL_SCANCODE_END)},
    {0xD0, "DOWN", sc(SDL_SCANCODE_DOWN)},
    {0xD0, "DOWNARROW", 0},
    {0xD1, "NEXT", sc(SDL_SCANCODE_PAGEDOWN)},
    {0xD1, "PGDN", 0},
    {0xD2, "INSERT", sc(SDL_SCANCODE_INSERT)},
    {0xD3, "DELETE", sc(SDL_SCANCODE_DELETE)},
    {0xDB, "LWIN", sc(SDL_SCANCODE_LGUI)},
    {0xDC, "RWIN", sc(SDL_SCANCODE_RGUI)},
    {0xDD, "APPS", sc(SDL_SCANCODE_APPLICATION)},
    {0xDE, "POWER", sc(SDL_SCANCODE_POWER)},
    {0xDF, "SLEEP", sc(SDL_SCANCODE_SLEEP)},
    {0xE3, "WAKE", 0},
    {0xE5, "WEBSEARCH", sc(SDL_SCANCODE_AC_SEARCH)},
    {0xE6, "WEBFAVORITES", sc(SDL_SCANCODE_AC_BOOKMARKS)},
    {0xE7, "WEBREFRESH", sc(SDL_SCANCODE_AC_REFRESH)},
    {0xE8, "WEBSTOP", sc(SDL_SCANCODE_AC_STOP)},
    {0xE9, "WEBFORWARD", sc(SDL_SCANCODE_AC_FORWARD)},
    {0xEA, "WEBBACK", sc(SDL_SCANCODE_AC_BACK)},
    {0xEB, "MYCOMPUTER", sc(SDL_SCANCODE_COMPUTER)},
    {0xEC, "MAIL", sc(SDL_SCANCODE_MAIL)},
    {0xED, "MEDIASELECT", sc(SDL_SCANCODE_MEDIASELECT)},
};

bool same_name(std::string_view a, const char* b) {
    for (char c : a) {
        if (*b == '\0') return false;
        if (std::toupper(static_cast<unsigned char>(c)) != *b) return false;
        ++b;
    }
    return *b == '\0';
}

}  // namespace

std::span<const KeyInfo> key_table() { return kKeys; }

int key_code(std::string_view name) {
    for (const KeyInfo& key : kKeys) {
        if (same_name(name, key.name)) return key.code;
    }
    return -1;
}

const char* key_name(uint8_t code) {
    for (const KeyInfo& key : kKeys) {
        if (key.code == code) return key.name;
    }
    return nullptr;
}

}  // namespace inp
