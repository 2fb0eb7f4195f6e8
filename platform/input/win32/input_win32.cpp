// Input devices over DirectInput 8: the system keyboard and mouse and the
// attached game controllers, with the game's data formats (the standard
// keyboard, mouse and joystick formats, whose states are ours byte for byte),
// its cooperative levels on the game window and its axis ranges. The shared
// core checks each call by the rules every backend keeps; what it lets
// through goes to the real device, and the real device's answers (lost
// acquisition, another application in front) come back as they are: the
// result codes are DirectInput's own. The keyboard and the mouse also keep
// their buffered events, so that a press between two reads is not lost.
#include <dinput.h>

#include <cstring>

#include "platform/input/backend.h"
#include "platform/input/device_core.h"
#include "platform/input/input.h"
#include "platform/memory.h"
#include "platform/window/win32/win32_window.h"

namespace inp {

static_assert(sizeof(MouseState) == sizeof(DIMOUSESTATE));
static_assert(sizeof(JoyState) == sizeof(DIJOYSTATE));
static_assert(sizeof(Guid) == sizeof(GUID));
static_assert(kJoyOffsetRz == DIJOFS_RZ);
static_assert(kDevTypeJoystick == DI8DEVTYPE_JOYSTICK && kDevTypeGamepad == DI8DEVTYPE_GAMEPAD);
static_assert(kCoopExclusive == DISCL_EXCLUSIVE && kCoopNonExclusive == DISCL_NONEXCLUSIVE &&
              kCoopForeground == DISCL_FOREGROUND && kCoopBackground == DISCL_BACKGROUND);

struct Input {
    IDirectInput8A* di = nullptr;
};

struct Device {
    core::DeviceCore core;
    IDirectInputDevice8A* native = nullptr;
};

namespace {

GUID native_guid(const Guid& guid) {
    if (guid == kGuidSysKeyboard) return GUID_SysKeyboard;
    if (guid == kGuidSysMouse) return GUID_SysMouse;
    GUID out;
    std::memcpy(&out, &guid, sizeof out);
    return out;
}

const DIDATAFORMAT* native_format(DataFormat format) {
    switch (format) {
        case kFormatKeyboard: return &c_dfDIKeyboard;
        case kFormatMouse: return &c_dfDIMouse;
        case kFormatJoystick: return &c_dfDIJoystick;
        default: return nullptr;
    }
}

// Events the keyboard and the mouse keep between two reads: a frame's worth
// of typing and mouse movement many times over.
constexpr DWORD kEventBuffer = 64;

// The core's settings go to the real device just before it is acquired: they
// can only change while it is not, so the device sees what the game set.
Result apply_settings(Device& device) {
    IDirectInputDevice8A* d = device.native;
    if (HRESULT hr = d->SetDataFormat(native_format(device.core.format)); FAILED(hr)) return hr;
    if (device.core.coop_flags != 0) {
        if (HRESULT hr = d->SetCooperativeLevel(plat::win32::game_hwnd(), device.core.coop_flags);
            FAILED(hr))
            return hr;
    }
    if (device.core.kind != core::Kind::Joystick) {
        // The presses since the last read, for taps that come and go between
        // two reads (see mark_presses). Without a buffer they are only missed.
        DIPROPDWORD buffer{};
        buffer.diph.dwSize = sizeof buffer;
        buffer.diph.dwHeaderSize = sizeof buffer.diph;
        buffer.diph.dwHow = DIPH_DEVICE;
        buffer.dwData = kEventBuffer;
        d->SetProperty(DIPROP_BUFFERSIZE, &buffer.diph);
    } else {
        for (int i = 0; i < core::kAxisCount; ++i) {
            DIPROPRANGE range{};
            range.diph.dwSize = sizeof range;
            range.diph.dwHeaderSize = sizeof range.diph;
            range.diph.dwObj = DWORD(i * 4);
            range.diph.dwHow = DIPH_BYOFFSET;
            range.lMin = device.core.ranges[i].min;
            range.lMax = device.core.ranges[i].max;
            // A controller without this axis has nothing to scale.
            d->SetProperty(DIPROP_RANGE, &range.diph);
        }
    }
    return kOk;
}

// A real answer that says the acquisition is gone: the core takes note and
// answers as it does on every backend.
Result answer(Device& device, HRESULT hr) {
    if (hr == DIERR_INPUTLOST || hr == DIERR_NOTACQUIRED) {
        core::lose(device.core);
        return core::check_acquired(device.core);
    }
    return hr;
}

// A key or mouse button pressed since the last read reads as down, also
// when it was let go again before this read: the device state alone shows
// only what is down at the moment it is read, and a tap shorter than a frame
// would be lost, where the other builds see it for one frame. The buffered
// events name each press by its offset in the state (the key's scan code,
// the button's byte); mouse movement shares the buffer and is passed over.
void mark_presses(Device& device, uint8_t* state, uint32_t size) {
    if (device.core.kind == core::Kind::Joystick) return;
    const bool mouse = device.core.kind == core::Kind::Mouse;
    DIDEVICEOBJECTDATA events[kEventBuffer];
    DWORD count = 0;
    do {
        count = kEventBuffer;
        if (FAILED(device.native->GetDeviceData(sizeof events[0], events, &count, 0))) return;
        for (DWORD i = 0; i < count; ++i) {
            const DWORD at = events[i].dwOfs;
            const bool button = !mouse || (at >= DIMOFS_BUTTON0 && at <= DIMOFS_BUTTON3);
            if (button && at < size && (events[i].dwData & 0x80) != 0) state[at] |= 0x80;
        }
    } while (count == kEventBuffer);
}

struct Enumeration {
    EnumCallback callback;
    void* reference;
};

BOOL CALLBACK report_controller(const DIDEVICEINSTANCEA* instance, void* context) {
    const auto* e = static_cast<const Enumeration*>(context);
    Guid guid;
    std::memcpy(&guid, &instance->guidInstance, sizeof guid);
    return core::report_device(e->callback, e->reference, guid,
                               GET_DIDEVICE_TYPE(instance->dwDevType), instance->tszInstanceName)
               ? DIENUM_CONTINUE
               : DIENUM_STOP;
}

}  // namespace

Result input_create(void* /*instance*/, uint32_t version, Input** out) {
    if (Result r = core::begin_create(version, out); r != kOk) return r;
    Input* input = plat::new_object<Input>();
    if (input == nullptr) return kErrOutOfMemory;
    const HRESULT hr =
        DirectInput8Create(plat::win32::instance(), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                           reinterpret_cast<void**>(&input->di), nullptr);
    if (FAILED(hr)) {
        delete input;
        return hr;
    }
    *out = input;
    return kOk;
}

uint32_t input_release(Input* input) {
    if (input == nullptr) return 0;
    if (input->di != nullptr) input->di->Release();
    delete input;
    return 0;
}

Result input_enum_devices(Input* input, uint32_t device_class, EnumCallback callback,
                          void* reference, uint32_t flags) {
    if (auto done = core::begin_enum(input, device_class, callback, reference, flags)) return *done;
    Enumeration e{callback, reference};
    return input->di->EnumDevices(
        DI8DEVCLASS_GAMECTRL, report_controller, &e,
        (flags & kEnumAttachedOnly) != 0 ? DIEDFL_ATTACHEDONLY : DIEDFL_ALLDEVICES);
}

Result backend::input_create_device(Input* input, const Guid& guid, Device** out) {
    if (Result r = core::begin_create_device(input, out); r != kOk) return r;
    Device* device = plat::new_object<Device>();
    if (device == nullptr) return kErrOutOfMemory;
    const HRESULT hr = input->di->CreateDevice(native_guid(guid), &device->native, nullptr);
    if (FAILED(hr)) {
        delete device;
        return hr;
    }
    DIDEVCAPS caps{};
    caps.dwSize = sizeof caps;
    device->native->GetCapabilities(&caps);
    const uint32_t type = GET_DIDEVICE_TYPE(caps.dwDevType);
    device->core.kind = type == DI8DEVTYPE_KEYBOARD ? core::Kind::Keyboard
                        : type == DI8DEVTYPE_MOUSE  ? core::Kind::Mouse
                                                    : core::Kind::Joystick;
    *out = device;
    return kOk;
}

Result backend::device_core(Device* device, core::CoreCall call, core::DeviceCore** out) {
    if (device == nullptr) return kErrPointer;
    if (call == core::CoreCall::Unacquire) device->native->Unacquire();
    *out = &device->core;
    return kOk;
}

Result backend::device_acquire(Device* device) {
    if (device == nullptr) return kErrPointer;
    core::DeviceCore& c = device->core;
    if (c.acquired) return kNoEffect;
    if (c.format == kFormatNone) return kErrInvalidParam;
    if (Result r = apply_settings(*device); failed(r)) return r;
    const HRESULT hr = device->native->Acquire();
    if (FAILED(hr)) return hr;
    // The real device took it: the core follows, whatever it thinks of the focus.
    return core::acquire(c, true) == kOk ? kOk : hr;
}

uint32_t device_release(Device* device) {
    if (device == nullptr) return 0;
    device->native->Unacquire();
    device->native->Release();
    delete device;
    return 0;
}

Result backend::device_poll(Device* device) {
    if (device == nullptr) return kErrPointer;
    if (Result r = core::check_acquired(device->core); r != kOk) return r;
    const HRESULT hr = device->native->Poll();
    if (FAILED(hr)) return answer(*device, hr);
    return core::poll_answer(device->core);
}

Result backend::device_get_state(Device* device, uint32_t size, void* data) {
    if (device == nullptr) return kErrPointer;
    if (Result r = core::check_read(device->core, size, data); r != kOk) return r;
    const HRESULT hr = device->native->GetDeviceState(size, data);
    if (FAILED(hr)) return answer(*device, hr);
    mark_presses(*device, static_cast<uint8_t*>(data), size);
    return kOk;
}

}  // namespace inp
