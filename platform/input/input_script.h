// Scripted input: which inputs are held from which frame on, from the
// headless runner's input script or the browser page's input option. Plain
// text, one `FRAME NAME...` line per change; blank lines and lines starting
// with # are ignored. Names are key names (SPACE, RETURN, UP,
// NUMPAD8, LCONTROL, 1, MINUS, ...), MOUSE_LEFT, MOUSE_RIGHT, JOY_X=n and
// JOY_Y=n (-1000..1000), JOY_B0 to JOY_B3. A line with a frame alone
// releases everything; frames must increase from line to line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace inp {

// What the script holds right now. The controller values are in -1000..1000
// (left / up negative) and are scaled to each axis's range when read. The
// headless backend's devices report it alone; the browser backend holds it on
// top of what the player presses.
struct HeldInput {
    uint8_t keys[256] = {};  // by scan code, bit 7 (inp::kKeyHeld) while down
    bool mouse_left = false;
    bool mouse_right = false;
    int32_t joy_x = 0;
    int32_t joy_y = 0;
    bool joy_buttons[4] = {};
};

HeldInput& held_input();

class InputScript {
public:
    // Reads the script; on failure *error is one line naming the source and
    // line (e.g. "input.txt:3: unknown input name \"SPCE\"") and the script
    // holds nothing.
    bool parse(std::string_view text, std::string_view source, std::string* error);
    bool load(const char* path, std::string* error);

    // Sets held_input() to what the script holds in this frame: the inputs
    // of the last line whose frame is not above it, or nothing before the
    // first line.
    void apply(uint32_t frame) const;

    size_t lines() const { return entries_.size(); }

    // A frame hook (plat::headless::add_frame_hook, the page's frame hook);
    // context is the script.
    static void frame_hook(uint32_t frame, void* context);

private:
    struct Entry {
        uint32_t frame;
        uint64_t keys[4];  // one bit per scan code
        int16_t joy_x;
        int16_t joy_y;
        uint8_t joy_buttons;  // bits 0 to 3
        bool mouse_left;
        bool mouse_right;
    };
    std::vector<Entry> entries_;
};

}  // namespace inp
