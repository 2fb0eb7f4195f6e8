// The headless backend keeps the last presented frame, for screenshots and
// tests.
#pragma once

#include <cstdint>
#include <vector>

namespace gfx::headless {

// The last presented frame, R5G6B5, rows packed from the top; empty before
// the first present.
const std::vector<uint16_t>& frame_pixels();
uint32_t frame_width();
uint32_t frame_height();
// Number of presents since start or the last reset().
uint64_t present_count();

// Writes the last presented frame as an uncompressed 24-bit BMP, each channel
// widened by repeating its top bits. False (and a message on standard error)
// when there is no frame yet or the file cannot be written.
bool write_frame_bmp(const char* path);

// Forgets the frame and the count.
void reset();

}  // namespace gfx::headless
