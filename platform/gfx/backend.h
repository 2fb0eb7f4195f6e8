// What a graphics backend supplies. A backend is one folder of its own
// (platform/gfx/<name>/); the null backend (null/) is the one to copy.
//
// The device, its surfaces and textures come from one of two families:
// - The software device (platform/gfx/soft/). The graphics object of gfx.h
//   (graphics_create ... graphics_create_device) is shared code
//   (soft/graphics.cpp) over an adapter table: the backend supplies the
//   calls below and nothing else. SDL2, headless, the browser and the null
//   backend do this.
// - Its own: the backend derives classes from gfx.h's Device, Surface and
//   Texture, defines every call declared in gfx.h for them and the graphics
//   object, with the answers of the shared one: kErrInvalidCall for an
//   adapter or index out of range, kErrNotAvailable from the checks, *out
//   null and nothing left behind when a device cannot be made, and
//   plat::replay::note_display_mode (platform/replay/backend.h) once one was
//   made. The Windows backend does this over Direct3D 9.
// No call shows a message box or ends the process: the game does that.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace gfx::backend {

// One adapter as the system reports it. The pointers stay valid until the
// next call of adapter().
struct Adapter {
    const char* description = "";        // null reads as empty
    const DisplayMode* modes = nullptr;  // its 16-bit R5G6B5 modes, in the order reported
    uint32_t mode_count = 0;
    uint32_t hal_caps = 0;  // Caps::dev_caps of the hardware device
    uint32_t ref_caps = 0;  // and of the reference device
    bool hal_ok = true;     // whether a device of the type can be made
    bool ref_ok = false;
    // Depth formats that pass both the format check and the match check;
    // hal_depth_ok false: none of them for the hardware device.
    const Format* depth_formats = nullptr;
    uint32_t depth_format_count = 0;
    bool hal_depth_ok = true;
};

// The system's graphics come up for graphics_create: false when there are
// none at all, with nothing left open. A system without a screen opens and
// reports no adapter.
bool graphics_open();
// graphics_release: lets go of everything graphics_open and device_open took.
void graphics_close();

uint32_t adapter_count();
// Adapter index (below adapter_count()); false when there is none.
bool adapter(uint32_t index, Adapter* out);

// graphics_create_device has checked the adapter and the device type: the
// backend readies the screen for frames of width x height. kOk, or the
// failure graphics_create_device answers (kErrNotAvailable, kErrOutOfMemory)
// with nothing left open.
Result device_open(uint32_t adapter, DeviceType type, uint32_t width, uint32_t height);
// The device could not be made after device_open: undo it.
void device_close();

// Shows a finished frame, R5G6B5 rows from the top, pitch_pixels apart.
// Keeps no pointer into pixels after it returns. False only when the frame
// could not be shown for want of memory (present then answers
// kErrOutOfMemory); a lost display is the window's business
// (detail::display_lost), not a false here.
bool present_frame(const uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_pixels);

}  // namespace gfx::backend
