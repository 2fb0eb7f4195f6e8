// What an input backend supplies. A backend is one folder of its own
// (platform/input/<name>/); the headless backend (headless/) is the model to
// start from. Every device keeps a core::DeviceCore (device_core.h), which
// holds the rules of which call is allowed when; the backend asks it before
// it touches its own input source.
//
// Under the public names of input.h, the backend defines:
// - input_create: the input object; kErrOldVersion / kErrBetaVersion for a
//   version other than kVersion, *out null on every failure.
// - input_release: frees the object; devices made from it stay usable.
// - input_enum_devices: starts with core::enum_system_devices, then reports
//   its game controllers in a fixed order with core::report_device.
// - device_release: frees the device (0); a null device answers 0.
// The shared code (device_core.cpp) defines device_set_data_format,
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

namespace inp::backend {
// As input.h's input_create_device: the system keyboard, the system mouse or
// an enumerated controller, with a fresh core of its kind; *out null and
// kErrDeviceNotRegistered for an unknown GUID.
Result input_create_device(Input* input, const Guid& guid, Device** out);
// As input.h's device_acquire: core::acquire with the window's focus and
// whether the device can still deliver input.
Result device_acquire(Device* device);
// As input.h's device_poll: core::check_focus, then core::check_acquired,
// then the controller's fresh state (kNoEffect for keyboard and mouse).
Result device_poll(Device* device);
// As input.h's device_get_state: core::check_focus, then core::check_read,
// then the state in the data format's layout, size bytes exactly. A key or
// mouse button reads as down when it is down now or was pressed at any time
// since the previous read of that device, also when it was let go again
// before this read: a tap shorter than a frame counts as held for one frame
// on every build, and no press is lost. A controller's buttons and axes are
// what they are at the poll.
Result device_get_state(Device* device, uint32_t size, void* data);
// The core of a device for one of the calls written once in device_core.cpp,
// or the answer that refuses the call (a null or released device, a failure
// the backend was told to give). A backend with a device of its own brings
// it along here (unacquiring it for CoreCall::Unacquire).
Result device_core(Device* device, core::CoreCall call, core::DeviceCore** out);
}  // namespace inp::backend
