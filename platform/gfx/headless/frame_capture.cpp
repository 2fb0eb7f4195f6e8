#include "platform/headless.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/memory.h"

namespace plat::headless {
namespace {

struct Capture {
    std::vector<uint16_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t presents = 0;
};

Capture& capture() {
    static Capture c;
    return c;
}

void put16(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

void put32(unsigned char* p, uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

}  // namespace

const std::vector<uint16_t>& frame_pixels() { return capture().pixels; }
uint32_t frame_width() { return capture().width; }
uint32_t frame_height() { return capture().height; }
uint64_t present_count() { return capture().presents; }

void detail::reset_frame_capture() { capture() = Capture{}; }

bool write_frame_bmp(const char* path) {
    const Capture& c = capture();
    if (c.pixels.empty()) {
        std::fprintf(stderr, "screenshot %s: no frame has been presented\n", path);
        return false;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) {
        std::fprintf(stderr, "screenshot %s: cannot write: %s\n", path, std::strerror(errno));
        return false;
    }
    const uint32_t row_bytes = (c.width * 3 + 3) & ~3u;
    const uint32_t image_bytes = row_bytes * c.height;

    unsigned char header[54] = {'B', 'M'};
    put32(header + 2, 54 + image_bytes);  // file size
    put32(header + 10, 54);               // pixel data offset
    put32(header + 14, 40);               // info header size
    put32(header + 18, c.width);
    put32(header + 22, c.height);         // positive: bottom row first
    put16(header + 26, 1);                // planes
    put16(header + 28, 24);               // bits per pixel
    put32(header + 34, image_bytes);
    put32(header + 38, 2835);             // 72 dpi
    put32(header + 42, 2835);
    bool ok = std::fwrite(header, sizeof header, 1, f) == 1;

    std::vector<unsigned char> row(row_bytes, 0);
    for (uint32_t y = c.height; ok && y-- > 0;) {
        const uint16_t* src = c.pixels.data() + size_t(y) * c.width;
        for (uint32_t x = 0; x < c.width; ++x) {
            const uint32_t p = src[x];
            const uint32_t r5 = p >> 11, g6 = (p >> 5) & 63, b5 = p & 31;
            row[x * 3 + 0] = uint8_t(b5 * 8 + b5 / 4);
            row[x * 3 + 1] = uint8_t(g6 * 4 + g6 / 16);
            row[x * 3 + 2] = uint8_t(r5 * 8 + r5 / 4);
        }
        ok = std::fwrite(row.data(), row_bytes, 1, f) == 1;
    }
    if (std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "screenshot %s: write failed\n", path);
    return ok;
}

}  // namespace plat::headless

namespace gfx::backend {

bool present_frame(const uint16_t* pixels, uint32_t width, uint32_t height,
                   uint32_t pitch_pixels) {
    plat::headless::Capture& c = plat::headless::capture();
    const size_t count = size_t(width) * height;
    if (c.pixels.size() != count && !plat::try_allocate([&] { c.pixels.resize(count); }))
        return false;
    c.width = width;
    c.height = height;
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(c.pixels.data() + size_t(y) * width, pixels + size_t(y) * pitch_pixels,
                    width * sizeof(uint16_t));
    ++c.presents;
    return true;
}

}  // namespace gfx::backend
