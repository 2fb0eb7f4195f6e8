// The calls the replay shim stands in front of. Each backend implements them
// under these names; the shim (replay_shim.cpp) implements the public ones
// of window.h and input.h on top, so that a recording sees, and a playback
// answers, every value the game reads from outside. Layer-internal.
#pragma once

#include <cstdint>

#include "platform/input/input.h"
#include "platform/window/window.h"

namespace plat::backend {
uint32_t ticks_ms();
bool message_peek(Message* out);
void message_box(Window* owner, const char* text, const char* caption);
}  // namespace plat::backend

namespace inp::backend {
Result input_create_device(Input* input, const Guid& guid, Device** out);
Result device_acquire(Device* device);
Result device_poll(Device* device);
Result device_get_state(Device* device, uint32_t size, void* data);
}  // namespace inp::backend
