// Documentation images: the contact sheet of all sixteen sprites, enlarged
// and labelled, and a mock-up of a game frame at the game's own scale.
#pragma once

#include <vector>

#include "tools/assetgen/image.h"
#include "tools/assetgen/sprites.h"

namespace assetgen {

Image make_contact_sheet(const std::vector<SpriteFile>& sprites);
Image make_scene_mockup(const std::vector<SpriteFile>& sprites);

}  // namespace assetgen
