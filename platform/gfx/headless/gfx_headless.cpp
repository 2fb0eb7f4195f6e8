// The headless graphics object: reports what it is configured to.
#include <algorithm>
#include <cstring>

#include "platform/gfx/soft/device.h"
#include "platform/headless.h"
#include "platform/memory.h"
#include "platform/replay/backend.h"

namespace gfx {

struct Graphics {
    int unused = 0;
};

namespace {

uint32_t g_last_adapter = 0xFFFFFFFFu;
DeviceType g_last_type = kDevHal;

const plat::headless::GraphicsConfig& config() { return plat::headless::config().graphics; }

const plat::headless::AdapterConfig* adapter_at(uint32_t adapter) {
    const auto& adapters = config().adapters;
    return adapter < adapters.size() ? &adapters[adapter] : nullptr;
}

bool depth_ok(const plat::headless::AdapterConfig& a, DeviceType type, Format format) {
    if (type == kDevHal && !a.hal_depth_ok) return false;
    return std::find(a.depth_formats.begin(), a.depth_formats.end(), format) !=
           a.depth_formats.end();
}

bool type_ok(const plat::headless::AdapterConfig& a, DeviceType type) {
    return (type == kDevHal && a.hal_device_type_ok) || (type == kDevRef && a.ref_device_type_ok);
}

}  // namespace

Graphics* graphics_create(uint32_t sdk_version) {
    if (config().fail_create || sdk_version != kSdkVersion) return nullptr;
    return plat::new_object<Graphics>();
}

void graphics_release(Graphics* graphics) { delete graphics; }

uint32_t graphics_adapter_count(Graphics*) {
    return static_cast<uint32_t>(config().adapters.size());
}

Result graphics_adapter_identifier(Graphics*, uint32_t adapter, uint32_t, AdapterIdentifier* out) {
    const auto* a = adapter_at(adapter);
    if (a == nullptr || out == nullptr) return kErrInvalidCall;
    std::memset(out, 0, sizeof *out);
    std::strncpy(out->description, a->description.c_str(), sizeof out->description - 1);
    return kOk;
}

uint32_t graphics_adapter_mode_count(Graphics*, uint32_t adapter, Format format) {
    const auto* a = adapter_at(adapter);
    if (a == nullptr || format != kFmtR5G6B5) return 0;
    return static_cast<uint32_t>(a->modes.size());
}

Result graphics_enum_adapter_modes(Graphics*, uint32_t adapter, Format format, uint32_t index,
                                   DisplayMode* out) {
    const auto* a = adapter_at(adapter);
    if (a == nullptr || format != kFmtR5G6B5 || index >= a->modes.size() || out == nullptr)
        return kErrInvalidCall;
    *out = a->modes[index];
    return kOk;
}

Result graphics_device_caps(Graphics*, uint32_t adapter, DeviceType type, Caps* out) {
    const auto* a = adapter_at(adapter);
    if (a == nullptr || out == nullptr) return kErrInvalidCall;
    out->dev_caps = type == kDevHal ? a->hal_caps : a->ref_caps;
    return kOk;
}

Result graphics_check_device_type(Graphics*, uint32_t adapter, DeviceType type, Format display,
                                  Format back_buffer, int32_t) {
    const auto* a = adapter_at(adapter);
    if (a == nullptr || !type_ok(*a, type) || display != kFmtR5G6B5 || back_buffer != display)
        return kErrNotAvailable;
    return kOk;
}

Result graphics_check_device_format(Graphics*, uint32_t adapter, DeviceType type, Format,
                                    uint32_t usage, uint32_t, Format check) {
    const auto* a = adapter_at(adapter);
    if (a == nullptr || !type_ok(*a, type) || usage != kUsageDepthStencil ||
        !depth_ok(*a, type, check))
        return kErrNotAvailable;
    return kOk;
}

Result graphics_check_depth_stencil_match(Graphics*, uint32_t adapter, DeviceType type, Format,
                                          Format, Format depth_stencil) {
    const auto* a = adapter_at(adapter);
    if (a == nullptr || !type_ok(*a, type) || !depth_ok(*a, type, depth_stencil))
        return kErrNotAvailable;
    return kOk;
}

Result graphics_create_device(Graphics*, uint32_t adapter, DeviceType type, plat::Window*, uint32_t,
                              PresentParams* params, Device** out) {
    const auto* a = adapter_at(adapter);
    if (a == nullptr || params == nullptr || out == nullptr) return kErrInvalidCall;
    if (config().fail_create_device) return kErrNotAvailable;
    g_last_adapter = adapter;
    g_last_type = type;
    const Result result = device_create(*params, out);
    if (!failed(result))
        plat::replay::note_display_mode(params->back_buffer_width, params->back_buffer_height);
    return result;
}

}  // namespace gfx

namespace plat::headless {

void detail::reset_graphics() {
    gfx::g_last_adapter = 0xFFFFFFFFu;
    gfx::g_last_type = gfx::kDevHal;
}

uint32_t last_device_adapter() { return gfx::g_last_adapter; }
gfx::DeviceType last_device_type() { return gfx::g_last_type; }

}  // namespace plat::headless
