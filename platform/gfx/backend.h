// What a graphics backend supplies. A backend is one folder of its own
// (platform/gfx/<name>/); the headless backend (headless/) is the model to
// start from.
//
// Under the public names of gfx.h, every backend defines the graphics object:
// - graphics_create (null when there is no display), graphics_release;
// - graphics_adapter_count, graphics_adapter_identifier,
//   graphics_adapter_mode_count, graphics_enum_adapter_modes: the adapters
//   and their 16-bit modes as the system reports them, kErrInvalidCall for
//   an adapter or index out of range;
// - graphics_device_caps, graphics_check_device_type,
//   graphics_check_device_format, graphics_check_depth_stencil_match: kOk or
//   kErrNotAvailable, as Direct3D 9 answers them;
// - graphics_create_device: the device, or a failure with *out null and
//   nothing left behind; on success it calls plat::replay::note_display_mode
//   (platform/replay/backend.h).
// None of them shows a message box or ends the process: the game does that.
//
// The device, its surfaces and textures come from one of two families:
// - The shared software device (device.h: device.cpp, raster.cpp, span*.cpp,
//   texture.cpp). graphics_create_device answers device_create, and the
//   backend supplies backend::present_frame below. SDL2, headless and the
//   browser do this.
// - Its own: the backend derives classes from gfx.h's Device, Surface and
//   Texture, defines every call declared there for them (by turning the
//   object into its own type, as device.cpp does) and texture_create_from_file,
//   with the same answers. The Windows backend does this over Direct3D 9.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

namespace gfx::backend {
// For the software device: shows a finished frame, R5G6B5 rows from the top,
// pitch_pixels apart. Keeps no pointer into pixels after it returns. False
// only when the frame could not be shown for want of memory (present then
// answers kErrOutOfMemory); a lost display is the window's business
// (detail::display_lost), not a false here.
bool present_frame(const uint16_t* pixels, uint32_t width, uint32_t height, uint32_t pitch_pixels);
}  // namespace gfx::backend
