/*
 * Keeps a copy of the last presented frame in one process-wide record: the backend's present call
 * fills it, the accessors and the BMP writer read it, and the reset empties it.
 */
#include <cstdio>
#include <cstring>

#include "platform/gfx/backend.h"
#include "platform/gfx/frame_file.h"
#include "platform/gfx/soft/device.h"
#include "platform/headless.h"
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

}  // namespace

// The reference stays bound to the live record, so a later present or reset changes what it shows.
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
    return gfx::write_frame_bmp(path, c.pixels.data(), c.width, c.height, c.width);
}

}  // namespace plat::headless

namespace gfx::backend {

bool present_frame(const uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_pixels) {
    plat::headless::Capture& c = plat::headless::capture();
    const size_t count = size_t(width) * height;
    // Storage is resized only when the pixel count changes; a failed resize returns before the
    // size or the present count is touched.
    if (c.pixels.size() != count && !plat::try_allocate([&] { c.pixels.resize(count); }))
        return false;
    c.width = width;
    c.height = height;
    // Copying by rows drops source padding: at width 640 and pitch 1024, row 1 is read from pixel
    // 1024 and stored at 640.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(c.pixels.data() + size_t(y) * width, pixels + size_t(y) * pitch_pixels,
                    width * sizeof(uint16_t));
    ++c.presents;
    return true;
}

}  // namespace gfx::backend
