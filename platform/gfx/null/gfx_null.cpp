// The null graphics: one adapter with the game's three modes, drawn by the
// software device; a finished frame goes nowhere.
#include "platform/gfx/backend.h"

namespace gfx::backend {

namespace {

constexpr DisplayMode kModes[] = {
    {640, 480, 60, kFmtR5G6B5}, {800, 600, 60, kFmtR5G6B5}, {1024, 768, 60, kFmtR5G6B5}};
constexpr Format kDepth[] = {kFmtD16};

}  // namespace

bool graphics_open() { return true; }
void graphics_close() {}

uint32_t adapter_count() { return 1; }

bool adapter(uint32_t, Adapter* out) {
    out->description = "Null";
    out->modes = kModes;
    out->mode_count = 3;
    out->depth_formats = kDepth;
    out->depth_format_count = 1;
    return true;
}

Result device_open(uint32_t, DeviceType, uint32_t, uint32_t) { return kOk; }
void device_close() {}

bool present_frame(const uint16_t*, uint32_t, uint32_t, uint32_t) { return true; }

}  // namespace gfx::backend
