// The graphics object of the backends that draw with the software device:
// the backend's adapter table answered as Direct3D 9 answers its queries.
#include <cstdio>
#include <cstring>

#include "platform/gfx/backend.h"
#include "platform/gfx/soft/device.h"
#include "platform/memory.h"
#include "platform/replay/backend.h"

namespace gfx {

// Holds no state of its own: a non-null pointer stands for one successful backend::graphics_open,
// and the queries read the backend's adapter table afresh on each call.
struct Graphics {
    int unused = 0;
};

namespace {

// The tests run left to right, so the backend is asked for an adapter only with an index below its
// count. Callers read *out only after a true answer.
bool adapter_of(const Graphics* graphics, uint32_t index, backend::Adapter* out) {
    return graphics != nullptr && index < backend::adapter_count() && backend::adapter(index, out);
}

// A type other than kDevHal and kDevRef matches neither side and is refused.
bool type_ok(const backend::Adapter& a, DeviceType type) {
    return (type == kDevHal && a.hal_ok) || (type == kDevRef && a.ref_ok);
}

// The hardware type needs hal_depth_ok besides a listed format; the reference type needs the
// listing alone. An empty list refuses every format.
bool depth_ok(const backend::Adapter& a, DeviceType type, Format format) {
    if (type == kDevHal && !a.hal_depth_ok) return false;
    for (uint32_t i = 0; i < a.depth_format_count; ++i)
        if (a.depth_formats[i] == format) return true;
    return false;
}

}  // namespace

Graphics* graphics_create(uint32_t sdk_version) {
    // The version is compared first, so a mismatch returns without opening the backend and leaves
    // nothing to close.
    if (sdk_version != kSdkVersion || !backend::graphics_open()) return nullptr;
    Graphics* graphics = plat::new_object<Graphics>();
    // Undoes the open above, since a caller given null has no object to release.
    if (graphics == nullptr) backend::graphics_close();
    return graphics;
}

void graphics_release(Graphics* graphics) {
    // Null returns before the close, so releasing the result of a failed create does not close the
    // backend a second time.
    if (graphics == nullptr) return;
    backend::graphics_close();
    delete graphics;
}

uint32_t graphics_adapter_count(Graphics* graphics) {
    return graphics != nullptr ? backend::adapter_count() : 0;
}

Result graphics_adapter_identifier(Graphics* graphics, uint32_t adapter, uint32_t,
                                   AdapterIdentifier* out) {
    backend::Adapter a;
    if (out == nullptr || !adapter_of(graphics, adapter, &a)) return kErrInvalidCall;
    // Fields other than the description are answered as zero; snprintf then cuts a long
    // description to fit and still ends it with a null.
    std::memset(out, 0, sizeof *out);
    std::snprintf(out->description, sizeof out->description, "%s",
                  a.description != nullptr ? a.description : "");
    return kOk;
}

uint32_t graphics_adapter_mode_count(Graphics* graphics, uint32_t adapter, Format format) {
    backend::Adapter a;
    // Modes are listed for R5G6B5 alone; another format counts zero, in step with
    // graphics_enum_adapter_modes, which refuses it.
    if (format != kFmtR5G6B5 || !adapter_of(graphics, adapter, &a)) return 0;
    return a.mode_count;
}

Result graphics_enum_adapter_modes(Graphics* graphics, uint32_t adapter, Format format,
                                   uint32_t index, DisplayMode* out) {
    backend::Adapter a;
    // The index test must stay last: a.mode_count is filled in by adapter_of just before it.
    if (format != kFmtR5G6B5 || out == nullptr || !adapter_of(graphics, adapter, &a) ||
        index >= a.mode_count)
        return kErrInvalidCall;
    *out = a.modes[index];
    return kOk;
}

Result graphics_device_caps(Graphics* graphics, uint32_t adapter, DeviceType type, Caps* out) {
    backend::Adapter a;
    if (out == nullptr || !adapter_of(graphics, adapter, &a)) return kErrInvalidCall;
    out->dev_caps = type == kDevHal ? a.hal_caps : a.ref_caps;
    return kOk;
}

Result graphics_check_device_type(Graphics* graphics, uint32_t adapter, DeviceType type,
                                  Format display, Format back_buffer, int32_t) {
    backend::Adapter a;
    if (!adapter_of(graphics, adapter, &a) || !type_ok(a, type) || display != kFmtR5G6B5 ||
        back_buffer != display)
        return kErrNotAvailable;
    return kOk;
}

Result graphics_check_device_format(Graphics* graphics, uint32_t adapter, DeviceType type, Format,
                                    uint32_t usage, uint32_t, Format check) {
    backend::Adapter a;
    // Depth-stencil usage is the one usage that can succeed; the adapter format and the resource
    // type have no say.
    if (!adapter_of(graphics, adapter, &a) || !type_ok(a, type) || usage != kUsageDepthStencil ||
        !depth_ok(a, type, check))
        return kErrNotAvailable;
    return kOk;
}

Result graphics_check_depth_stencil_match(Graphics* graphics, uint32_t adapter, DeviceType type,
                                          Format, Format, Format depth_stencil) {
    backend::Adapter a;
    // The two colour formats are ignored, so a depth format matches whenever the device type
    // offers it.
    if (!adapter_of(graphics, adapter, &a) || !type_ok(a, type) ||
        !depth_ok(a, type, depth_stencil))
        return kErrNotAvailable;
    return kOk;
}

Result graphics_create_device(Graphics* graphics, uint32_t adapter, DeviceType type, plat::Window*,
                              uint32_t, PresentParams* params, Device** out) {
    backend::Adapter a;
    if (params == nullptr || out == nullptr || !adapter_of(graphics, adapter, &a) ||
        !type_ok(a, type))
        return kErrInvalidCall;
    const uint32_t width = params->back_buffer_width;
    const uint32_t height = params->back_buffer_height;
    // The backend's device is opened before the software device is made, and closed again if that
    // fails; the display mode is noted only once both have succeeded.
    if (Result r = backend::device_open(adapter, type, width, height); failed(r)) return r;
    const Result result = device_create(*params, out);
    if (failed(result)) {
        backend::device_close();
        return result;
    }
    plat::replay::note_display_mode(width, height);
    return result;
}

}  // namespace gfx
