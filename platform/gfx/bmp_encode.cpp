#include "platform/gfx/bmp_encode.h"

#include <cstddef>

namespace gfx {
namespace {

constexpr uint32_t kHeaderBytes = 14 + 40;
constexpr uint32_t kPixelsPerMetre = 2835;  // 72 dpi

void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(uint8_t* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

std::vector<uint8_t> encode_bmp24(uint32_t width, uint32_t height, std::span<const uint32_t> rgb) {
    const uint64_t row_bytes = (uint64_t(width) * 3 + 3) & ~uint64_t(3);
    const uint64_t image_bytes = row_bytes * height;
    if (rgb.size() < uint64_t(width) * height || image_bytes > UINT32_MAX - kHeaderBytes) return {};

    std::vector<uint8_t> f(kHeaderBytes + image_bytes, 0);
    uint8_t* h = f.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, uint32_t(f.size()));  // file size
    put32(h + 10, kHeaderBytes);       // pixel data offset
    put32(h + 14, 40);                 // info header size
    put32(h + 18, width);
    put32(h + 22, height);             // positive: bottom row first
    put16(h + 26, 1);                  // planes
    put16(h + 28, 24);                 // bits per pixel
    put32(h + 34, uint32_t(image_bytes));
    put32(h + 38, kPixelsPerMetre);
    put32(h + 42, kPixelsPerMetre);

    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t* src = rgb.data() + size_t(y) * width;
        uint8_t* row = f.data() + kHeaderBytes + size_t(height - 1 - y) * row_bytes;
        for (uint32_t x = 0; x < width; ++x) {
            row[x * 3 + 0] = uint8_t(src[x]);
            row[x * 3 + 1] = uint8_t(src[x] >> 8);
            row[x * 3 + 2] = uint8_t(src[x] >> 16);
        }
    }
    return f;
}

}  // namespace gfx
