// A finished R5G6B5 frame as a 24-bit BMP file: what the headless runner's
// screenshots and the Windows build's test hook write.
#pragma once

#include <cstdint>

namespace gfx {

// Writes width x height pixels (rows pitch_pixels apart) to path, each 565
// word widened to 8-bit channels by repeating its top bits. False, with one
// line on standard error naming path, when memory is short or the file
// cannot be written.
bool write_frame_bmp(const char* path, const uint16_t* pixels, uint32_t width, uint32_t height,
                     uint32_t pitch_pixels);

}  // namespace gfx
