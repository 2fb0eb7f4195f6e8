// The game's three sound effects: slot 0 laser,
// slot 1 explosion, slot 2 rocket launch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Sound {
    std::string file;  // "sound0.wav" ...
    std::string label;
    int rate = 22050;  // samples per second, mono, 16-bit
    std::vector<int16_t> samples;
};

std::vector<Sound> make_sounds();

Sound make_laser_sound();
Sound make_explosion_sound();
Sound make_rocket_sound();

}  // namespace assetgen
