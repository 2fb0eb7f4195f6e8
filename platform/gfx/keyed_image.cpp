/*
 * Decodes a BMP file into opaque texels with the key colour cut out, after the argument checks
 * that texture creation starts with.
 */
#include "platform/gfx/keyed_image.h"

namespace gfx {

Result load_keyed_image(const char* file_name, uint32_t color_key, DecodedImage* out) {
    if (file_name == nullptr) return kErrInvalidCall;
    const Result decoded = decode_bmp_file(file_name, kMaxTextureSide, out);
    if (failed(decoded)) return decoded;
    for (uint32_t& texel : out->argb) {
        // Alpha is set before comparing, so key 0xFF000000 turns black into 0, while a key without
        // full alpha matches nothing.
        texel |= 0xFF000000u;
        if (color_key != 0 && texel == color_key) texel = 0;
    }
    return kOk;
}

Result load_texture_image(Device* device, const char* file_name, uint32_t color_key,
                          Texture** texture, DecodedImage* out) {
    if (texture == nullptr) return kErrInvalidCall;
    *texture = nullptr;
    if (device == nullptr) return kErrInvalidCall;
    return load_keyed_image(file_name, color_key, out);
}

}  // namespace gfx
