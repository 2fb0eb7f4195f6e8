// The sixteen texture images of the game.
#pragma once

#include <string>
#include <vector>

#include "tools/assetgen/image.h"

namespace assetgen {

struct SpriteFile {
    std::string file;   // e.g. "Bild1.bmp"
    std::string label;  // what it is, for the contact sheet
    Image image;
};

// All sixteen, in the load order of the texture table.
std::vector<SpriteFile> make_sprites();

Image make_player();
Image make_hunter();
Image make_drifter(int frame);    // 0, 1, 2
Image make_explosion(int frame);  // 0 .. 4
Image make_laser();
Image make_rocket();
Image make_boss();
Image make_medipack();
Image make_gunner();
Image make_fireball();

}  // namespace assetgen
