// Decoding a BMP file for the texture loader, the same on every build.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gfx/gfx.h"

namespace gfx {

struct DecodedImage {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;  // ARGB8888 texels, top row first
};

// kErrFail when the file cannot be read or decoded, or is larger than
// max_side on a side (the size is checked from the headers before anything is
// decoded); kErrOutOfMemory when its texels do not fit in memory.
Result decode_bmp_file(const char* file_name, uint32_t max_side, DecodedImage* out);

}  // namespace gfx
