// The image loader, the same on every build but for its second half: a BMP
// file decoded and colour-keyed, then made a texture of the file's size by
// the device.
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

// The loader's second half, the device's own (texture_create_from_file is the
// two halves): a texture of the image's size with its texels, kOk with it in
// *out, or the device's failure.
Result texture_from_image(Device* device, const DecodedImage& image, Texture** out);

}  // namespace gfx
