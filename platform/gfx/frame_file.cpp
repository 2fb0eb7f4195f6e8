#include "platform/gfx/frame_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file/file.h"
#include "platform/gfx/bmp_encode.h"
#include "platform/gfx/pixel.h"
#include "platform/memory.h"

namespace gfx {

bool write_frame_bmp(const char* path, const uint16_t* pixels, uint32_t width, uint32_t height,
                     uint32_t pitch_pixels) {
    // The whole file is made in memory first: a shortage leaves no file behind.
    std::vector<uint8_t> bytes;
    const bool made = plat::try_allocate([&] {
        std::vector<uint32_t> rgb(size_t(width) * height);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                rgb[size_t(y) * width + x] = pixel::widen(pixels[size_t(y) * pitch_pixels + x]);
        bytes = encode_bmp24(width, height, rgb);
    });
    if (!made || bytes.empty()) {
        std::fprintf(stderr, "screenshot %s: not enough memory for the picture\n", path);
        return false;
    }
    // Only a regular file: a pipe would stop the game until someone reads it.
    std::FILE* f = plat::file_open_write(path);
    if (f == nullptr) {
        std::fprintf(stderr, "screenshot %s: cannot write: %s\n", path,
                     plat::file_error_text(errno, true).c_str());
        return false;
    }
    bool ok = std::fwrite(bytes.data(), bytes.size(), 1, f) == 1;
    if (std::fclose(f) != 0) ok = false;
    if (!ok) std::fprintf(stderr, "screenshot %s: write failed\n", path);
    return ok;
}

}  // namespace gfx
