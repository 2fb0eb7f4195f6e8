// The image loader: BMP files become textures.
#include "platform/gfx/bmp_decode.h"
#include "platform/gfx/color_key.h"
#include "platform/gfx/device.h"

namespace gfx {
namespace {

// Textures larger than this on a side are refused before anything is decoded.
constexpr uint32_t kMaxTextureSide = 4096;

}  // namespace

Result texture_create_from_file(Device* device, const char* file_name, uint32_t /*width*/,
                                uint32_t /*height*/, uint32_t /*mip_levels*/, uint32_t /*usage*/,
                                Format /*format*/, Pool /*pool*/, uint32_t /*filter*/,
                                uint32_t /*mip_filter*/, uint32_t color_key, Texture** out) {
    if (out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    if (device == nullptr || file_name == nullptr) return kErrInvalidCall;

    DecodedImage image;
    const Result decoded = decode_bmp_file(file_name, kMaxTextureSide, &image);
    if (failed(decoded)) return decoded;

    Texture* texture = Texture::create(image.width, image.height);
    if (texture == nullptr) return kErrOutOfMemory;
    uint32_t* dst = texture->argb();
    for (const uint32_t texel : image.argb) *dst++ = keyed_texel(texel, color_key);
    texture->finish();
    *out = texture;
    return kOk;
}

}  // namespace gfx
