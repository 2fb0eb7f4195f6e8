// The graphics object over IDirect3D9: adapters, modes, capabilities and the
// device checks are Direct3D's own answers, so the game's log names the real
// adapter. Our formats, device types and result codes carry Direct3D's
// numbers and pass through unchanged.
//
// The device is full screen in the mode the game chose, as the game asks;
// with STERNHATZ_WINDOW=1 it draws into the window the window backend made.
#include <cstring>

#include "platform/gfx/win32/d3d9_objects.h"
#include "platform/memory.h"
#include "platform/replay/backend.h"

namespace gfx {

// Holds the one IDirect3D9 reference taken in graphics_create until graphics_release gives it
// back. The other calls use d3d without checking the Graphics pointer; graphics_release alone
// accepts null.
struct Graphics {
    IDirect3D9* d3d;
};

// Null means either that Direct3D gave no interface for this SDK version or that the allocation
// failed; the caller cannot tell which.
Graphics* graphics_create(uint32_t sdk_version) {
    IDirect3D9* d3d = Direct3DCreate9(sdk_version);
    if (d3d == nullptr) return nullptr;
    Graphics* graphics = plat::new_object<Graphics>(Graphics{d3d});
    // Nothing owns the interface yet, so its reference must be given back here or it would leak.
    if (graphics == nullptr) d3d->Release();
    return graphics;
}

void graphics_release(Graphics* graphics) {
    if (graphics == nullptr) return;
    graphics->d3d->Release();
    delete graphics;
}

uint32_t graphics_adapter_count(Graphics* graphics) { return graphics->d3d->GetAdapterCount(); }

Result graphics_adapter_identifier(Graphics* graphics, uint32_t adapter, uint32_t flags,
                                   AdapterIdentifier* out) {
    if (out == nullptr) return kErrInvalidCall;
    // Direct3D fills a local first, so a failed query leaves out untouched.
    D3DADAPTER_IDENTIFIER9 id;
    const HRESULT hr = graphics->d3d->GetAdapterIdentifier(adapter, flags, &id);
    if (FAILED(hr)) return hr;
    // The copy takes the whole fixed array, not just the text up to its terminator, so the build
    // must stop if the two sizes ever differ.
    static_assert(sizeof id.Description == sizeof out->description);
    std::memcpy(out->description, id.Description, sizeof out->description);
    return kOk;
}

// In a window the game's display is the window: the one mode it offers is
// the window's inside, whatever the desktop's modes are (a desktop without
// 1024 x 768 would otherwise give a back buffer of another size, squeezed
// into the window when presented). The window shows at the desktop's rate.
uint32_t graphics_adapter_mode_count(Graphics* graphics, uint32_t adapter, Format format) {
    const uint32_t count = graphics->d3d->GetAdapterModeCount(adapter, D3DFORMAT(format));
    return plat::win32::windowed() ? (count > 0 ? 1 : 0) : count;
}

Result graphics_enum_adapter_modes(Graphics* graphics, uint32_t adapter, Format format,
                                   uint32_t index, DisplayMode* out) {
    if (out == nullptr) return kErrInvalidCall;
    D3DDISPLAYMODE mode;
    const HRESULT hr = graphics->d3d->EnumAdapterModes(adapter, D3DFORMAT(format), index, &mode);
    if (FAILED(hr)) return hr;
    if (plat::win32::windowed()) {
        if (index != 0) return D3DERR_INVALIDCALL;
        mode.Width = plat::win32::kWindowWidth;
        mode.Height = plat::win32::kWindowHeight;
    }
    *out = DisplayMode{mode.Width, mode.Height, mode.RefreshRate, Format(mode.Format)};
    return kOk;
}

Result graphics_device_caps(Graphics* graphics, uint32_t adapter, DeviceType type, Caps* out) {
    if (out == nullptr) return kErrInvalidCall;
    D3DCAPS9 caps;
    const HRESULT hr = graphics->d3d->GetDeviceCaps(adapter, D3DDEVTYPE(type), &caps);
    if (FAILED(hr)) return hr;
    // Only DevCaps is carried over; the rest of D3DCAPS9 is dropped here.
    out->dev_caps = caps.DevCaps;
    return kOk;
}

Result graphics_check_device_type(Graphics* graphics, uint32_t adapter, DeviceType type,
                                  Format display_format, Format back_buffer_format,
                                  int32_t windowed) {
    // An unsupported combination comes back as Direct3D's failure code, not as a false value, so
    // callers must test for kOk.
    return graphics->d3d->CheckDeviceType(adapter, D3DDEVTYPE(type), D3DFORMAT(display_format),
                                          D3DFORMAT(back_buffer_format), windowed);
}

Result graphics_check_device_format(Graphics* graphics, uint32_t adapter, DeviceType type,
                                    Format adapter_format, uint32_t usage, uint32_t resource_type,
                                    Format check_format) {
    return graphics->d3d->CheckDeviceFormat(adapter, D3DDEVTYPE(type), D3DFORMAT(adapter_format),
                                            usage, D3DRESOURCETYPE(resource_type),
                                            D3DFORMAT(check_format));
}

Result graphics_check_depth_stencil_match(Graphics* graphics, uint32_t adapter, DeviceType type,
                                          Format adapter_format, Format render_target_format,
                                          Format depth_stencil_format) {
    return graphics->d3d->CheckDepthStencilMatch(
        adapter, D3DDEVTYPE(type), D3DFORMAT(adapter_format), D3DFORMAT(render_target_format),
        D3DFORMAT(depth_stencil_format));
}

// Builds the device in stages: Direct3D's device, its back buffer, then our two wrappers. *out is
// set only when all of them exist, so any failure after the argument check leaves it null.
Result graphics_create_device(Graphics* graphics, uint32_t adapter, DeviceType type,
                              plat::Window* focus_window, uint32_t behaviour, PresentParams* params,
                              Device** out) {
    if (params == nullptr || out == nullptr) return kErrInvalidCall;
    *out = nullptr;
    // Either source can ask for a window, but neither can force full screen on the other.
    // Everything below uses this result instead of params->windowed.
    const bool windowed = params->windowed != 0 || plat::win32::windowed();
    HWND device_window = params->device_window != nullptr
                             ? plat::win32::window_handle(params->device_window)
                             : nullptr;
    HWND focus = focus_window != nullptr ? plat::win32::window_handle(focus_window) : nullptr;

    // Direct3D may write the size, format and count it settled on into this structure. They stay
    // in the local copy, and params keeps what the caller asked for.
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = params->back_buffer_width;
    pp.BackBufferHeight = params->back_buffer_height;
    pp.BackBufferFormat = D3DFORMAT(params->back_buffer_format);
    pp.BackBufferCount = params->back_buffer_count;
    pp.MultiSampleType = D3DMULTISAMPLE_TYPE(params->multisample_type);
    pp.MultiSampleQuality = params->multisample_quality;
    pp.SwapEffect = D3DSWAPEFFECT(params->swap_effect);
    pp.hDeviceWindow = device_window;
    pp.Windowed = windowed;
    pp.EnableAutoDepthStencil = params->enable_auto_depth_stencil;
    pp.AutoDepthStencilFormat = D3DFORMAT(params->auto_depth_stencil_format);
    pp.Flags = params->flags;
    // A window shows at the desktop's rate.
    pp.FullScreen_RefreshRateInHz = windowed ? 0 : params->refresh_rate;
    pp.PresentationInterval = params->presentation_interval;

    // Without FPU_PRESERVE Direct3D sets the x87 unit to single precision for
    // the rest of the program (Wine does too), and the game's results would
    // depend on the graphics device.
    IDirect3DDevice9* device = nullptr;
    HRESULT hr = graphics->d3d->CreateDevice(adapter, D3DDEVTYPE(type), focus,
                                             behaviour | D3DCREATE_FPU_PRESERVE, &pp, &device);
    // Nothing has been acquired yet, so there is nothing to undo.
    if (FAILED(hr)) return hr;

    IDirect3DSurface9* back = nullptr;
    // GetBackBuffer adds a reference to the surface, which has to be released on every path that
    // does not hand it on.
    hr = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    D3DSURFACE_DESC desc{};
    // hr keeps the first failure: each later step runs only while it is a success, and the cleanup
    // below reads it to choose the answer.
    if (SUCCEEDED(hr)) hr = back->GetDesc(&desc);
    // The size comes from the surface itself because a windowed request may pass 0 for width or
    // height and let Direct3D take the window's.
    win32::Win32Surface* back_buffer =
        SUCCEEDED(hr) ? plat::new_object<win32::Win32Surface>(back, desc.Width, desc.Height)
                      : nullptr;
    win32::Win32Device* made =
        back_buffer != nullptr ? plat::new_object<win32::Win32Device>(device, back_buffer, windowed)
                               : nullptr;
    // A null made covers every failure since CreateDevice. Either the surface wrapper or the bare
    // surface is released, not both, and the device goes last.
    if (made == nullptr) {
        if (back_buffer != nullptr)
            back_buffer->release();
        else if (back != nullptr)
            back->Release();
        device->Release();
        // If hr is still a success here, Direct3D did its part and one of the two allocations
        // failed.
        return FAILED(hr) ? hr : kErrOutOfMemory;
    }
    // Shown only once the device is complete, so a failed creation does not bring up the window.
    // With only a focus window given, nothing is shown here.
    if (device_window != nullptr) ShowWindow(device_window, SW_SHOW);
    *out = made;
    // Notes the size the caller requested, not the one read from the surface, and only after a
    // success.
    plat::replay::note_display_mode(params->back_buffer_width, params->back_buffer_height);
    return kOk;
}

}  // namespace gfx
