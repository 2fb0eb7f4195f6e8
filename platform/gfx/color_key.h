// The image loader's colour key, the same on every build.
#pragma once

#include <cstdint>

namespace gfx {

// A decoded texel as the texture keeps it: the key is compared as an opaque
// colour (images without alpha decode as opaque); a texel equal to it
// becomes fully transparent, every other one opaque.
constexpr uint32_t keyed_texel(uint32_t texel, uint32_t color_key) {
    texel |= 0xFF000000u;
    return (color_key != 0 && texel == color_key) ? 0u : texel;
}

}  // namespace gfx
