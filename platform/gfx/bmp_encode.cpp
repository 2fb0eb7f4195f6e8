/*
 * Builds a complete BMP image in one zero-filled byte vector. The sizes are checked first, then
 * the header fields go to their fixed offsets, then the rows are copied in reverse order. Header
 * fields that are not written, and the padding after each row, rely on the zero fill.
 */
#include "platform/gfx/bmp_encode.h"

#include <cstddef>

#include "platform/file/little_endian.h"

namespace gfx {
namespace {

constexpr uint32_t kHeaderBytes = 14 + 40;
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dpi

}  // namespace

std::vector<uint8_t> encode_bmp24(uint32_t width, uint32_t height, std::span<const uint32_t> rgb) {
    // Rounds up to a multiple of four: width 3 needs 9 bytes, and (9 + 3) & ~3 gives 12. The
    // 64-bit type keeps width * 3 from wrapping.
    const uint64_t row_bytes = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    const uint64_t image_bytes = row_bytes * height;
    if (rgb.size() < uint64_t(width) * height || image_bytes > UINT32_MAX - kHeaderBytes) return {};

    std::vector<uint8_t> f(kHeaderBytes + image_bytes, 0);
    uint8_t* h = f.data();
    h[0] = 'B';
    h[1] = 'M';
    plat::write_le(h + 2, uint32_t(f.size()), 4);  // file size
    plat::write_le(h + 10, kHeaderBytes, 4);       // pixel data offset
    plat::write_le(h + 14, 40, 4);                 // info header size
    plat::write_le(h + 18, width, 4);
    plat::write_le(h + 22, height, 4);  // positive: bottom row first
    plat::write_le(h + 26, 1, 2);       // planes
    plat::write_le(h + 28, 24, 2);      // bits per pixel
    plat::write_le(h + 34, uint32_t(image_bytes), 4);
    plat::write_le(h + 38, kPixelsPerMetre, 4);
    plat::write_le(h + 42, kPixelsPerMetre, 4);

    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* src = rgb.data() + size_t(y) * width;
        uint8_t* row = f.data() + kHeaderBytes + size_t(height - 1 - y) * row_bytes;
        for (uint32_t x = 0; x < width; ++x) {
            // Blue goes first: 0x112233 is stored as 33 22 11.
            row[x * 3 + 0] = uint8_t(src[x]);
            row[x * 3 + 1] = uint8_t(src[x] >> 8);
            row[x * 3 + 2] = uint8_t(src[x] >> 16);
        }
    }
    return f;
}

}  // namespace gfx
