// The device calls that only touch a device's core: every backend answers
// them alike once it has found the core (backend::device_core).
#include "platform/input/backend.h"

namespace inp {

Result device_set_data_format(Device* device, DataFormat format) {
    core::DeviceCore* c = nullptr;
    if (Result r = backend::device_core(device, core::CoreCall::SetDataFormat, &c); r != kOk)
        return r;
    return core::set_data_format(*c, format);
}

Result device_set_cooperative_level(Device* device, plat::Window* /*window*/, uint32_t flags) {
    core::DeviceCore* c = nullptr;
    if (Result r = backend::device_core(device, core::CoreCall::SetCooperativeLevel, &c); r != kOk)
        return r;
    return core::set_cooperative_level(*c, flags);
}

Result device_set_property(Device* device, Property property, const PropHeader* header) {
    core::DeviceCore* c = nullptr;
    if (Result r = backend::device_core(device, core::CoreCall::SetProperty, &c); r != kOk)
        return r;
    return core::set_property(*c, property, header);
}

Result device_unacquire(Device* device) {
    core::DeviceCore* c = nullptr;
    if (Result r = backend::device_core(device, core::CoreCall::Unacquire, &c); r != kOk) return r;
    return core::unacquire(*c);
}

}  // namespace inp
