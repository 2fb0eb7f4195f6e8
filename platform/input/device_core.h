// The bookkeeping every input device shares, whatever backend reads it: data
// format, cooperative level, axis ranges and acquisition, with the rules of
// which call is allowed when. Every backend keeps one DeviceCore per device
// and ask it before they touch their own input source.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/input/input.h"
#include "platform/memory.h"

namespace inp::core {

enum class Kind : uint8_t { Keyboard, Mouse, Joystick };

constexpr int kAxisCount = 6;  // x, y, z, rx, ry, rz

struct AxisRange {
    int32_t min = kDefaultAxisMin;
    int32_t max = kDefaultAxisMax;
};

struct DeviceCore {
    Kind kind = Kind::Keyboard;
    DataFormat format = kFormatNone;
    uint32_t coop_flags = 0;
    AxisRange ranges[kAxisCount];
    bool acquired = false;
    // The acquisition was taken away; the next call says so once.
    bool lost = false;
};

// The state size of a data format, 0 for none.
uint32_t format_size(DataFormat format);

Result set_data_format(DeviceCore& device, DataFormat format);
Result set_cooperative_level(DeviceCore& device, uint32_t flags);
Result set_property(DeviceCore& device, Property property, const PropHeader* header);

// Takes the acquisition away: the focus went or the device was unplugged.
void lose(DeviceCore& device);

// Drops the acquisition of a foreground device whose window no longer has
// the focus. Backends call it before every poll and read.
void check_focus(DeviceCore& device, bool window_has_focus);

// available: the device can deliver input at all (a controller still plugged in).
Result acquire(DeviceCore& device, bool window_has_focus, bool available = true);
Result unacquire(DeviceCore& device);

// Whether a poll or read may go ahead: kOk, or the failure to answer with.
// A lost device answers kErrInputLost once, then kErrNotAcquired.
Result check_acquired(DeviceCore& device);

// Whether a read of size bytes into data may go ahead (includes check_acquired).
Result check_read(DeviceCore& device, uint32_t size, const void* data);

// Hands one device to an enumeration callback, a null name as an empty one.
// False when the callback asked to stop.
bool report_device(EnumCallback callback, void* reference, const Guid& guid, uint32_t type,
                   const char* name);

// The start of every enumeration: checks the callback, the flags and the
// class, and reports the system mouse and keyboard the class takes in, under
// the backend's names for them. Returns the enumeration's answer when it ends
// here, nothing when the game controllers come next.
std::optional<Result> enum_system_devices(uint32_t device_class, EnumCallback callback,
                                          void* reference, uint32_t flags, const char* mouse_name,
                                          const char* keyboard_name);

// Scales value from lo..hi to the range, rounding to the nearest step.
int32_t scale_axis(const AxisRange& range, int32_t value, int32_t lo, int32_t hi);

// ---- the skeleton of a backend's calls ---------------------------------------------
// Every backend's calls have the same shape around its own reads; these are
// the shared steps, so that a backend writes only what its system answers.

// The start of every input_create: *out null, kErrPointer without out,
// kErrOldVersion / kErrBetaVersion for a version other than kVersion, and kOk
// when the backend may make its object.
Result begin_create(uint32_t version, Input** out);

// The start of every input_enum_devices: kErrPointer without an input
// object, then enum_system_devices under the usual names. Returns the
// enumeration's answer when it ends here, nothing when the game controllers
// come next.
std::optional<Result> begin_enum(const Input* input, uint32_t device_class, EnumCallback callback,
                                 void* reference, uint32_t flags);

// The start of every input_create_device: *out null, kErrPointer without out
// or an input object, kOk when the backend may make the device.
Result begin_create_device(const Input* input, Device** out);

// The system keyboard or mouse as a fresh device of the backend's type D,
// which keeps its core in a member named core: kOk with it in *out, or
// kErrOutOfMemory. Nothing for another GUID: a controller is the backend's.
template <class D>
std::optional<Result> make_system_device(const Guid& guid, D** out) {
    if (!(guid == kGuidSysKeyboard) && !(guid == kGuidSysMouse)) return std::nullopt;
    D* device = plat::new_object<D>();
    if (device == nullptr) return kErrOutOfMemory;
    device->core.kind = guid == kGuidSysKeyboard ? Kind::Keyboard : Kind::Mouse;
    *out = device;
    return kOk;
}

// Focus and unplugging take the acquisition away: every poll and read starts
// here. available: the device can still deliver input (a controller still
// plugged in).
void check_device(DeviceCore& device, bool window_has_focus, bool available);

// What a poll that went ahead answers: kOk for a controller (its state is
// fresh), kNoEffect for the keyboard and the mouse.
inline Result poll_answer(const DeviceCore& device) {
    return device.kind == Kind::Joystick ? kOk : kNoEffect;
}

// The controller's six axes from raw readings in lo..hi (x, y, z, rx, ry,
// rz), each scaled to its range.
void scale_axes(const DeviceCore& device, const int32_t (&raw)[kAxisCount], int32_t lo, int32_t hi,
                JoyState* out);

// A read that check_read let through: the backend's read of the device's
// kind, keyboard(uint8_t*), mouse(MouseState*) or joystick(JoyState*), in the
// data format's layout at data.
template <class Keyboard, class Mouse, class Joystick>
void read_state(const DeviceCore& device, void* data, Keyboard&& keyboard, Mouse&& mouse,
                Joystick&& joystick) {
    switch (device.kind) {
        case Kind::Keyboard: keyboard(static_cast<uint8_t*>(data)); break;
        case Kind::Mouse: {
            MouseState state{};
            mouse(&state);
            std::memcpy(data, &state, sizeof state);
            break;
        }
        case Kind::Joystick: {
            JoyState state{};
            joystick(&state);
            std::memcpy(data, &state, sizeof state);
            break;
        }
    }
}

// The calls that only touch a device's core. Every backend answers them
// alike once it has found the core, so they are written once (device_calls.cpp).
enum class CoreCall : uint8_t { SetDataFormat, SetCooperativeLevel, SetProperty, Unacquire };

}  // namespace inp::core
