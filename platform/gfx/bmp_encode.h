// Writing 24-bit BMP files: the screenshots of the headless backend, the
// content generator's images and the images the tests put on disk all come
// from here.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace gfx {

// The bytes of a width x height 24-bit BMP file: the 14-byte file header and
// the 40-byte info header (72 dpi), then the rows bottom first, each padded
// with zeros to a multiple of four bytes. rgb holds 0xRRGGBB words, top row
// first. Empty when rgb holds fewer than width x height words or the file
// would not fit the headers' 32-bit sizes.
std::vector<uint8_t> encode_bmp24(uint32_t width, uint32_t height, std::span<const uint32_t> rgb);

}  // namespace gfx
