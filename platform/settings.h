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

}  // namespace plat
