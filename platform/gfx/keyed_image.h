// The image loader's first half, the same on every build: a BMP file decoded
// and colour-keyed, ready to become a texture of the file's size.
#pragma once

#include <cstdint>

#include "platform/gfx/bmp_decode.h"
#include "platform/gfx/gfx.h"

namespace gfx {

// Textures larger than this on a side are refused before anything is decoded.
constexpr uint32_t kMaxTextureSide = 4096;

// Decodes file_name into out, where every texel equal to color_key (compared
// as an opaque colour: images without alpha decode as opaque) is fully
// transparent and every other texel opaque. kErrInvalidCall for a null name;
// otherwise what decode_bmp_file answers.
Result load_keyed_image(const char* file_name, uint32_t color_key, DecodedImage* out);

// The start of every texture_create_from_file: *texture null, kErrInvalidCall
// without texture or device, then the image as load_keyed_image answers it.
Result load_texture_image(Device* device, const char* file_name, uint32_t color_key,
                          Texture** texture, DecodedImage* out);

}  // namespace gfx
