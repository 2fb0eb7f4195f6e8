// The image loader: BMP files become textures.
#include <algorithm>

#include "platform/gfx/keyed_image.h"
#include "platform/gfx/soft/device.h"

namespace gfx {

Result texture_create_from_file(Device* device, const char* file_name, uint32_t /*width*/,
                                uint32_t /*height*/, uint32_t /*mip_levels*/, uint32_t /*usage*/,
                                Format /*format*/, Pool /*pool*/, uint32_t /*filter*/,
                                uint32_t /*mip_filter*/, uint32_t color_key, Texture** out) {
    DecodedImage image;
    const Result loaded = load_texture_image(device, file_name, color_key, out, &image);
    if (failed(loaded)) return loaded;

    SoftTexture* texture = SoftTexture::create(image.width, image.height);
    if (texture == nullptr) return kErrOutOfMemory;
    std::copy(image.argb.begin(), image.argb.end(), texture->argb());
    texture->finish();
    *out = texture;
    return kOk;
}

}  // namespace gfx
