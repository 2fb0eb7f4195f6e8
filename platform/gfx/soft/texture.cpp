// The image loader's second half: a decoded image becomes a texture.
#include <algorithm>

#include "platform/gfx/keyed_image.h"
#include "platform/gfx/soft/device.h"

namespace gfx {

Result texture_from_image(Device* /*device*/, const DecodedImage& image, Texture** out) {
    SoftTexture* texture = SoftTexture::create(image.width, image.height);
    if (texture == nullptr) return kErrOutOfMemory;
    std::copy(image.argb.begin(), image.argb.end(), texture->argb());
    texture->finish();
    *out = texture;
    return kOk;
}

}  // namespace gfx
