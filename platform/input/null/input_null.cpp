// The null input: the system keyboard and mouse, which report nothing held
// and no movement; no game controllers. Every call answers as the other
// backends do.
#include <cstring>

#include "platform/input/backend.h"
#include "platform/memory.h"

namespace inp {

// Holds no state, but gives the caller a real object to own until input_release.
struct Input {
    int unused = 0;
};

struct Device {
    core::DeviceCore core;
};

// A failed begin_create is returned before anything is allocated. When allocation fails, *out is
// left null.
Result input_create(void* /*instance*/, uint32_t version, Input** out) {
    if (Result r = core::begin_create(version, out); r != kOk) return r;
    *out = plat::new_object<Input>();
    return *out != nullptr ? kOk : kErrOutOfMemory;
}

// Deleting null does nothing, so a null input is accepted.
uint32_t input_release(Input* input) {
    delete input;
    return 0;
}

Result input_enum_devices(Input* input, uint32_t device_class, EnumCallback callback,
                          void* reference, uint32_t flags) {
    // An empty result means the shared part is done and the backend may add its own devices. There
    // are none here, so the enumeration just succeeds.
    return core::begin_enum(input, device_class, callback, reference, flags).value_or(kOk);
}

Result backend::input_create_device(Input* input, const Guid& guid, Device** out) {
    if (Result r = core::begin_create_device(input, out); r != kOk) return r;
    // Only the system devices can be made; a GUID that make_system_device does not know has
    // nothing else to match.
    if (auto made = core::make_system_device(guid, out)) return *made;
    return kErrDeviceNotRegistered;
}

Result backend::device_core(Device* device, core::CoreCall, core::DeviceCore** out) {
    if (device == nullptr) return kErrPointer;
    *out = &device->core;
    return kOk;
}

Result backend::device_acquire(Device* device) {
    if (device == nullptr) return kErrPointer;
    // The SDL backend passes the window focus here. The constant true means acquiring is not held
    // up by focus.
    return core::acquire(device->core, true);
}

uint32_t device_release(Device* device) {
    delete device;
    return 0;
}

Result backend::device_poll(Device* device) {
    if (device == nullptr) return kErrPointer;
    if (Result r = core::check_acquired(device->core); r != kOk) return r;
    return core::poll_answer(device->core);
}

Result backend::device_get_state(Device* device, uint32_t size, void* data) {
    if (device == nullptr) return kErrPointer;
    // The checks come first, so data is not written when they fail. The mouse and joystick readers
    // below leave their struct as read_state hands it over.
    if (Result r = core::check_read(device->core, size, data); r != kOk) return r;
    // Nothing held, no movement.
    core::read_state(
        device->core, data, [](uint8_t* keys) { std::memset(keys, 0, kKeyboardStateSize); },
        [](MouseState*) {}, [](JoyState*) {});
    return kOk;
}

}  // namespace inp
