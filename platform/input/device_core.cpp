/*
 * Keeps the per-device state machine that input backends consult before they read anything:
 * format, cooperative flags, axis ranges, and whether the device is acquired or has just lost its
 * acquisition. The setters refuse changes while the device is acquired, so configuration comes
 * first and acquire after it. A poll or read first applies focus and unplugging through
 * check_device, then asks check_acquired or check_read whether it may go on. The remaining
 * functions are stateless helpers for enumeration, object creation and axis scaling.
 */
#include "platform/input/device_core.h"

#include <cstdio>

namespace inp {

// Our own identifiers for the two system devices.
const Guid kGuidSysKeyboard = {
    0x53484B42, 0x0001, 0x0001, {'K', 'E', 'Y', 'B', 'O', 'A', 'R', 'D'}};
const Guid kGuidSysMouse = {0x53484D53, 0x0001, 0x0001, {'M', 'O', 'U', 'S', 'E', 0, 0, 0}};

namespace core {

namespace {

// kFormatNone fits no kind, so a format once set can be replaced but not cleared. This also ties
// format to kind, which read_state relies on when it picks the layout by kind alone.
bool fits(Kind kind, DataFormat format) {
    switch (format) {
        case kFormatKeyboard: return kind == Kind::Keyboard;
        case kFormatMouse: return kind == Kind::Mouse;
        case kFormatJoystick: return kind == Kind::Joystick;
        default: return false;
    }
}

}  // namespace

uint32_t format_size(DataFormat format) {
    switch (format) {
        case kFormatKeyboard: return kKeyboardStateSize;
        case kFormatMouse: return sizeof(MouseState);
        case kFormatJoystick: return sizeof(JoyState);
        default: return 0;
    }
}

Result set_data_format(DeviceCore& device, DataFormat format) {
    if (device.acquired) return kErrAcquired;
    if (!fits(device.kind, format)) return kErrInvalidParam;
    device.format = format;
    return kOk;
}

// Exactly one flag of each pair is required: 5 (exclusive, foreground) passes, 1 fails because no
// focus flag is given, and 7 fails because both sharing flags are. Bad flags answer
// kErrInvalidParam even on an acquired device, since they are checked first.
Result set_cooperative_level(DeviceCore& device, uint32_t flags) {
    const uint32_t known = kCoopExclusive | kCoopNonExclusive | kCoopForeground | kCoopBackground;
    const uint32_t share = flags & (kCoopExclusive | kCoopNonExclusive);
    const uint32_t when = flags & (kCoopForeground | kCoopBackground);
    if ((flags & ~known) != 0 || share == 0 || share == (kCoopExclusive | kCoopNonExclusive) ||
        when == 0 || when == (kCoopForeground | kCoopBackground))
        return kErrInvalidParam;
    if (device.acquired) return kErrAcquired;
    device.coop_flags = flags;
    return kOk;
}

Result set_property(DeviceCore& device, Property property, const PropHeader* header) {
    if (header == nullptr) return kErrPointer;
    if (property != kPropRange) return kErrNotImplemented;
    // Both sizes must match before the header is read as a PropRange below; otherwise min and max
    // could lie beyond the caller's record.
    if (header->header_size != sizeof(PropHeader) || header->size != sizeof(PropRange))
        return kErrInvalidParam;
    if (device.kind != Kind::Joystick) return kErrNotImplemented;
    if (device.format != kFormatJoystick) return kErrNotInitialized;
    if (device.acquired) return kErrAcquired;

    const auto* record = reinterpret_cast<const PropRange*>(header);
    // An empty or reversed range is refused, so scale_axis can count on a positive output span.
    if (record->min >= record->max) return kErrInvalidParam;
    if (header->how == kPropHowDevice && header->object == 0) {
        for (AxisRange& range : device.ranges) range = {record->min, record->max};
        return kOk;
    }
    // The offset must land on the start of one of the six axes: 8 becomes index 2 (z), 6 is not a
    // multiple of 4, and 24 gives index 6, already past the axes and into the sliders.
    if (header->how != kPropHowByOffset || header->object % 4 != 0 ||
        header->object / 4 >= kAxisCount)
        return kErrInvalidParam;
    device.ranges[header->object / 4] = {record->min, record->max};
    return kOk;
}

// Does nothing on a device that is not acquired, so a device that never held the acquisition does
// not report a loss, and a second cause does not raise the report again.
void lose(DeviceCore& device) {
    if (!device.acquired) return;
    device.acquired = false;
    device.lost = true;
}

void check_focus(DeviceCore& device, bool window_has_focus) {
    if (device.acquired && (device.coop_flags & kCoopForeground) != 0 && !window_has_focus)
        lose(device);
}

Result acquire(DeviceCore& device, bool window_has_focus, bool available) {
    // Done first so that a foreground device still marked acquired after its window lost the focus
    // does not answer kNoEffect. It falls through to the focus check below, and the loss stays
    // pending for the next poll or read.
    check_focus(device, window_has_focus);
    if (device.acquired) return kNoEffect;
    if (device.format == kFormatNone) return kErrInvalidParam;
    if (!available) return kErrUnplugged;
    if ((device.coop_flags & kCoopForeground) != 0 && !window_has_focus) return kErrOtherAppHasPrio;
    device.acquired = true;
    device.lost = false;
    return kOk;
}

Result unacquire(DeviceCore& device) {
    // A deliberate release also drops a pending loss report, so a later poll answers
    // kErrNotAcquired rather than kErrInputLost.
    device.lost = false;
    if (!device.acquired) return kNoEffect;
    device.acquired = false;
    return kOk;
}

Result check_acquired(DeviceCore& device) {
    if (device.acquired) return kOk;
    if (device.lost) {
        device.lost = false;
        return kErrInputLost;
    }
    return kErrNotAcquired;
}

Result check_read(DeviceCore& device, uint32_t size, const void* data) {
    if (data == nullptr) return kErrPointer;
    if (device.format == kFormatNone) return kErrNotInitialized;
    if (size != format_size(device.format)) return kErrInvalidParam;
    // Comes last because it uses up the one-time loss report; a call with a bad pointer or size
    // leaves that report for the next one.
    return check_acquired(device);
}

bool report_device(EnumCallback callback, void* reference, const Guid& guid, uint32_t type,
                   const char* name) {
    DeviceInstance instance{};
    instance.guid_instance = guid;
    instance.guid_product = guid;
    instance.dev_type = type;
    // snprintf cuts a longer name to 259 characters and still terminates it.
    std::snprintf(instance.instance_name, sizeof instance.instance_name, "%s", name ? name : "");
    std::snprintf(instance.product_name, sizeof instance.product_name, "%s", name ? name : "");
    return callback(&instance, reference) != kEnumStop;
}

std::optional<Result> enum_system_devices(uint32_t device_class, EnumCallback callback,
                                          void* reference, uint32_t flags, const char* mouse_name,
                                          const char* keyboard_name) {
    if (callback == nullptr || (flags & ~kEnumAttachedOnly) != 0) return kErrInvalidParam;
    auto mouse = [&] {
        return report_device(callback, reference, kGuidSysMouse, kDevTypeMouse, mouse_name);
    };
    auto keyboard = [&] {
        return report_device(callback, reference, kGuidSysKeyboard, kDevTypeKeyboard,
                             keyboard_name);
    };
    switch (device_class) {
        case kDevClassAll:
            // A stop from the callback is a successful end, so it gives kOk; the empty optional
            // tells the backend to carry on with its controllers.
            if (!mouse() || !keyboard()) return kOk;
            return std::nullopt;
        case kDevClassPointer: mouse(); return kOk;
        case kDevClassKeyboard: keyboard(); return kOk;
        case kDevClassGameCtrl: return std::nullopt;
        default: return kErrInvalidParam;
    }
}

int32_t scale_axis(const AxisRange& range, int32_t value, int32_t lo, int32_t hi) {
    if (value <= lo) return range.min;
    if (value >= hi) return range.max;
    const int64_t span_in = int64_t(hi) - lo;
    const int64_t span_out = int64_t(range.max) - range.min;
    // The early returns leave lo < value < hi, so the divisor is positive. Adding half of it
    // rounds to nearest: 0 in -1000..1000 on the default range gives (1000 * 65535 + 1000) / 2000
    // = 32768.
    const int64_t offset = (int64_t(value) - lo) * span_out;
    return static_cast<int32_t>(range.min + (offset + span_in / 2) / span_in);
}

Result begin_create(uint32_t version, Input** out) {
    if (out == nullptr) return kErrPointer;
    *out = nullptr;
    if (version < kVersion) return kErrOldVersion;
    if (version > kVersion) return kErrBetaVersion;
    return kOk;
}

std::optional<Result> begin_enum(const Input* input, uint32_t device_class, EnumCallback callback,
                                 void* reference, uint32_t flags) {
    if (input == nullptr) return kErrPointer;
    return enum_system_devices(device_class, callback, reference, flags, "Mouse", "Keyboard");
}

Result begin_create_device(const Input* input, Device** out) {
    if (out == nullptr) return kErrPointer;
    *out = nullptr;
    return input == nullptr ? kErrPointer : kOk;
}

void check_device(DeviceCore& device, bool window_has_focus, bool available) {
    check_focus(device, window_has_focus);
    if (!available) lose(device);
}

void scale_axes(const DeviceCore& device, const int32_t (&raw)[kAxisCount], int32_t lo, int32_t hi,
                JoyState* out) {
    // This order must match the ranges array, which set_property indexes by byte offset / 4.
    // Sliders, hats and buttons are left to the caller.
    int32_t* axes[kAxisCount] = {&out->x, &out->y, &out->z, &out->rx, &out->ry, &out->rz};
    for (int i = 0; i < kAxisCount; ++i) *axes[i] = scale_axis(device.ranges[i], raw[i], lo, hi);
}

}  // namespace core

}  // namespace inp
