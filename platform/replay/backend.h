// The replay shim's view of the backends: it stands in front of the window
// calls of platform/window/backend.h and the input calls of
// platform/input/backend.h, records what they answer and answers from a
// recording in playback. The backends in turn tell it the one thing it cannot
// see for itself.
#pragma once

#include <cstdint>

namespace plat::replay {
// Every graphics backend's graphics_create_device calls this once a device
// was made, with the back buffer's size: a recording notes the display mode.
void note_display_mode(uint32_t width, uint32_t height);
}  // namespace plat::replay
