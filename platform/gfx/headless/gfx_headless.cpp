// The headless adapters: what the configuration says the machine has.
#include "platform/gfx/backend.h"
#include "platform/headless.h"

namespace gfx {

namespace {

// All ones stands for no device opened since start or reset.
uint32_t g_last_adapter = 0xFFFFFFFFu;
DeviceType g_last_type = kDevHal;

const plat::headless::GraphicsConfig& config() { return plat::headless::config().graphics; }

}  // namespace

bool backend::graphics_open() { return !config().fail_create; }

void backend::graphics_close() {}

uint32_t backend::adapter_count() { return static_cast<uint32_t>(config().adapters.size()); }

// The index is not checked and must be below adapter_count(). Description, modes and depth formats
// are lent as pointers into the configuration, so changing its strings or vectors can leave them
// dangling.
bool backend::adapter(uint32_t index, Adapter* out) {
    const plat::headless::AdapterConfig& a = config().adapters[index];
    out->description = a.description.c_str();
    out->modes = a.modes.data();
    out->mode_count = static_cast<uint32_t>(a.modes.size());
    out->hal_caps = a.hal_caps;
    out->ref_caps = a.ref_caps;
    out->hal_ok = a.hal_device_type_ok;
    out->ref_ok = a.ref_device_type_ok;
    out->depth_formats = a.depth_formats.data();
    out->depth_format_count = static_cast<uint32_t>(a.depth_formats.size());
    out->hal_depth_ok = a.hal_depth_ok;
    return true;
}

Result backend::device_open(uint32_t adapter, DeviceType type, uint32_t, uint32_t) {
    // Refusing before recording means that after a failed open the last adapter and type still
    // name the previous successful one.
    if (config().fail_create_device) return kErrNotAvailable;
    g_last_adapter = adapter;
    g_last_type = type;
    return kOk;
}

void backend::device_close() {}

}  // namespace gfx

namespace plat::headless {

// Leaves the configuration alone. An opened device can record kDevHal too, so only the adapter
// number tells whether one was opened.
void detail::reset_graphics() {
    gfx::g_last_adapter = 0xFFFFFFFFu;
    gfx::g_last_type = gfx::kDevHal;
}

uint32_t last_device_adapter() { return gfx::g_last_adapter; }
gfx::DeviceType last_device_type() { return gfx::g_last_type; }

}  // namespace plat::headless
