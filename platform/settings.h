// The player's choices from the game's command line, handed to the backends
// before anything starts. A backend reads a choice from here first and falls
// back to the environment variable it mirrors (STERNHATZ_WINDOW,
// STERNHATZ_SCALE, STERNHATZ_DISPLAY) when the player did not make it.
#pragma once

#include <cstdint>

namespace plat {

enum class ScaleChoice : uint8_t { kUnset, kInteger, kSmooth };

struct Settings {
    bool window = false;  // a window instead of full screen
    ScaleChoice scale = ScaleChoice::kUnset;
    int32_t display = -1;  // the display to play on, counted from 0; -1: not chosen
};

inline Settings& settings() {
    static Settings chosen;
    return chosen;
}

// The values the environment variables take. Each reader answers whether
// text is one its variable understands (the caller says so on standard error
// when it is not, and goes on without it); text is never null.
// STERNHATZ_WINDOW: "1" a window, "" or "0" full screen.
bool window_value(const char* text, bool* window);
// STERNHATZ_SCALE: "integer" or "smooth".
bool scale_value(const char* text, ScaleChoice* scale);
// STERNHATZ_DISPLAY and --display: a display number, decimal digits only,
// small enough for any machine (at most four digits).
bool display_value(const char* text, int32_t* display);

}  // namespace plat
