// What an input backend supplies. A backend is one folder of its own
// (platform/input/<name>/); the null backend (null/) is the one to
// copy. Every device keeps a core::DeviceCore (device_core.h), which
// holds the rules of which call is allowed when; the backend asks it before
// it touches its own input source.
//
// The backend defines every call declared here, and nothing else. The
// shared code (device_calls.cpp) defines device_set_data_format,
// device_set_cooperative_level, device_set_property and device_unacquire on
// top of device_core below; the replay shim (replay_shim.cpp) defines the
// other public calls on top of the ones below, so that a recording sees, and
// a playback answers, every value the game reads.
//
// Every call answers kErrPointer for a null device and never blocks.
#pragma once

#include <cstdint>

#include "platform/input/device_core.h"
#include "platform/input/input.h"

namespace inp {
// Under their public names (input.h):
// The input object: core::begin_create first (kErrOldVersion /
// kErrBetaVersion for a version other than kVersion), *out null on every
// failure; core::make_input makes an object that needs nothing more.
Result input_create(void* instance, uint32_t version, Input** out);
// Frees the object (core::release_input where it holds nothing of its
// system's); devices made from it stay usable.
uint32_t input_release(Input* input);
// Starts with core::begin_enum, then reports the game controllers
// in a fixed order with core::report_device.
Result input_enum_devices(Input* input, uint32_t device_class, EnumCallback callback,
                          void* reference, uint32_t flags);
// Frees the device (0); a null device answers 0.
uint32_t device_release(Device* device);
}  // namespace inp

namespace inp::backend {
// As input.h's input_create_device: core::begin_create_device, then the
// system keyboard or mouse (core::make_system_device) or an enumerated
// controller, with a fresh core of its kind; *out null and
// kErrDeviceNotRegistered for an unknown GUID.
Result input_create_device(Input* input, const Guid& guid, Device** out);
// As input.h's device_acquire: core::acquire with the window's focus and
// whether the device can still deliver input.
Result device_acquire(Device* device);
// As input.h's device_poll: core::check_device (focus, unplugging), then
// core::check_acquired, then the controller's fresh state; answers
// core::poll_answer (kNoEffect for keyboard and mouse).
Result device_poll(Device* device);
// As input.h's device_get_state: core::check_device, then core::check_read,
// then the state in the data format's layout, size bytes exactly
// (core::read_state calls the backend's read of the device's kind). A key or
// mouse button reads as down when it is down now or was pressed at any time
// since the previous read of that device, also when it was let go again
// before this read: a tap shorter than a frame counts as held for one frame
// on every build, and no press is lost. A controller's buttons and axes are
// what they are at the poll.
Result device_get_state(Device* device, uint32_t size, void* data);
// The core of a device for one of the calls written once in device_calls.cpp,
// or the answer that refuses the call (a null or released device, a failure
// the backend was told to give). A backend with a device of its own brings
// it along here (unacquiring it for CoreCall::Unacquire).
Result device_core(Device* device, core::CoreCall call, core::DeviceCore** out);
}  // namespace inp::backend
