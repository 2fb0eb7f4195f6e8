// The three level files.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct LevelObject {
    int kind = 0;  // 1 player, 2 hunter, 3 drifter, 5 boss, 6 medipack, 7 gunner
    double x = 0, y = 0, z = 0;
    int health = 0;
    double speed = 0;
};

struct Level {
    std::string file;  // "level1.txt" ...
    int rockets = 0;
    int mode = 1;                      // 1 single laser, 2 double laser
    int unused = 0;                    // the header's second item, read and not used by the game
    std::vector<LevelObject> objects;  // the first is the player
};

// Throws std::runtime_error when a level breaks a rule of check_level.
std::vector<Level> make_levels();

// Empty when the level is well-formed: 1 to 50 records, the player first,
// only placeable kinds, y = 0 everywhere, and a boss.
std::string check_level(const Level& level);

// The text of a level file: "count,rockets,mode", the unused integer, an
// empty line, then per record kind, "x,y,z", health, speed and an empty line.
std::string format_level(const Level& level);

// A number as the level files write it: at most three decimals, no trailing
// zeros, no exponent ("5", "-2.5", "0.035").
std::string format_number(double v);

}  // namespace assetgen
