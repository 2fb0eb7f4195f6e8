// Input devices of the platform layer, in the manner of DirectInput 8: an
// input object that enumerates attached game controllers and creates devices
// (the system keyboard, the system mouse, a game controller by its instance
// GUID); devices with a data format, a cooperative level, properties,
// acquisition, polling and an immediate state read.
//
// Every call answers with a result code. The codes keep the usual DirectInput
// values so that logs and tests read naturally. Each backend (SDL2, headless,
// browser, Windows) implements this header, supplying what
// platform/input/backend.h lists; the game sees only it.
#pragma once

#include <cstdint>

#include "platform/result.h"
#include "platform/window/window.h"

namespace inp {

// ---- results ---------------------------------------------------------------
// kOk, kErrFail, kErrOutOfMemory, kErrInvalidParam and failed() are shared by
// the whole layer (platform/result.h); the codes below are this area's own.
using namespace plat::result;
constexpr Result kNoEffect = 1;  // DI_NOEFFECT: success, but nothing needed doing
constexpr Result kErrNotImplemented = int32_t(0x80004001u);       // DIERR_UNSUPPORTED
constexpr Result kErrPointer = int32_t(0x80004003u);              // E_POINTER: a null handle
constexpr Result kErrOtherAppHasPrio = int32_t(0x80070005u);      // another window has the focus
constexpr Result kErrNotAcquired = int32_t(0x8007000Cu);          // the device is not acquired
constexpr Result kErrNotInitialized = int32_t(0x80070015u);       // no data format yet
constexpr Result kErrInputLost = int32_t(0x8007001Eu);            // acquisition was taken away
constexpr Result kErrAcquired = int32_t(0x800700AAu);             // not allowed while acquired
constexpr Result kErrOldVersion = int32_t(0x8007047Eu);           // version below ours
constexpr Result kErrBetaVersion = int32_t(0x80070481u);          // version above ours
constexpr Result kErrDeviceNotRegistered = int32_t(0x80040154u);  // no device with that GUID
constexpr Result kErrUnplugged = int32_t(0x80040209u);            // the controller is gone

// The one interface version we offer.
constexpr uint32_t kVersion = 0x0800;

// ---- device identity ---------------------------------------------------------
struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    friend bool operator==(const Guid&, const Guid&) = default;
};
static_assert(sizeof(Guid) == 16);

extern const Guid kGuidSysKeyboard;
extern const Guid kGuidSysMouse;

// Device classes for enumeration.
constexpr uint32_t kDevClassAll = 0;
constexpr uint32_t kDevClassPointer = 2;
constexpr uint32_t kDevClassKeyboard = 3;
constexpr uint32_t kDevClassGameCtrl = 4;

// Enumeration flags: only devices that are attached now.
constexpr uint32_t kEnumAttachedOnly = 1;

// What an enumeration callback answers.
constexpr int kEnumStop = 0;
constexpr int kEnumContinue = 1;

// Device types in a device instance record.
constexpr uint32_t kDevTypeMouse = 0x12;
constexpr uint32_t kDevTypeKeyboard = 0x13;
constexpr uint32_t kDevTypeJoystick = 0x14;
constexpr uint32_t kDevTypeGamepad = 0x15;

struct DeviceInstance {
    Guid guid_instance;  // this device, for create_device
    Guid guid_product;
    uint32_t dev_type;
    char instance_name[260];
    char product_name[260];
};

// Called once per enumerated device; kEnumStop ends the enumeration.
using EnumCallback = int (*)(const DeviceInstance* instance, void* reference);

// ---- data formats and states --------------------------------------------------
enum DataFormat : uint32_t {
    kFormatNone = 0,
    kFormatKeyboard = 1,  // 256 bytes, one per scan code, bit 7 while down
    kFormatMouse = 2,     // MouseState, 16 bytes
    kFormatJoystick = 3,  // JoyState, 80 bytes
};

constexpr uint32_t kKeyboardStateSize = 256;

struct MouseState {
    int32_t x, y, z;     // movement since the last read
    uint8_t buttons[4];  // bit 7 while down: 0 left, 1 right, 2 middle, 3 extra
};
static_assert(sizeof(MouseState) == 16);

struct JoyState {
    int32_t x, y, z;     // axes, scaled to their ranges
    int32_t rx, ry, rz;  // rotation axes, scaled likewise
    int32_t sliders[2];
    uint32_t pov[4];      // hundredths of a degree clockwise from up; 0xFFFFFFFF centred
    uint8_t buttons[32];  // bit 7 while down
};
static_assert(sizeof(JoyState) == 80);

// Byte offsets of the axes in JoyState, for by-offset property addressing.
constexpr uint32_t kJoyOffsetX = 0;
constexpr uint32_t kJoyOffsetY = 4;
constexpr uint32_t kJoyOffsetZ = 8;
constexpr uint32_t kJoyOffsetRx = 12;
constexpr uint32_t kJoyOffsetRy = 16;
constexpr uint32_t kJoyOffsetRz = 20;

// An axis reports this range until its range property is set.
constexpr int32_t kDefaultAxisMin = 0;
constexpr int32_t kDefaultAxisMax = 65535;

// ---- cooperative level -----------------------------------------------------------
constexpr uint32_t kCoopExclusive = 1;
constexpr uint32_t kCoopNonExclusive = 2;
constexpr uint32_t kCoopForeground = 4;  // input only while the window has the focus
constexpr uint32_t kCoopBackground = 8;

// ---- properties ---------------------------------------------------------------------
enum Property : uint32_t {
    kPropRange = 4,  // PropRange: the range an axis is scaled to
};

// How PropHeader::object is to be read.
constexpr uint32_t kPropHowDevice = 0;    // the whole device (object 0)
constexpr uint32_t kPropHowByOffset = 1;  // object is a byte offset into the data format

struct PropHeader {
    uint32_t size;         // size of the whole record
    uint32_t header_size;  // sizeof(PropHeader)
    uint32_t object;
    uint32_t how;
};
static_assert(sizeof(PropHeader) == 16);

struct PropRange {
    PropHeader header;
    int32_t min;
    int32_t max;
};
static_assert(sizeof(PropRange) == 24);

// ---- objects --------------------------------------------------------------------------
struct Input;   // the input object, owned by the backend
struct Device;  // one input device, owned by the backend

// Creates the input object. instance is the program's instance handle (any
// value); version must be kVersion.
Result input_create(void* instance, uint32_t version, Input** out);
// Drops the input object. Devices made from it stay usable until released.
uint32_t input_release(Input* input);

// Calls callback for each attached device of the class, in a fixed order,
// until it answers kEnumStop. Finding no device is success.
Result input_enum_devices(Input* input, uint32_t device_class, EnumCallback callback,
                          void* reference, uint32_t flags);

// Creates the device: kGuidSysKeyboard, kGuidSysMouse, or the instance GUID
// of an enumerated game controller. *out is null on failure.
Result input_create_device(Input* input, const Guid& guid, Device** out);

// Only while not acquired; the format must fit the device.
Result device_set_data_format(Device* device, DataFormat format);
// flags: one of exclusive / non-exclusive and one of foreground / background.
Result device_set_cooperative_level(Device* device, plat::Window* window, uint32_t flags);
// kPropRange on a controller axis, by offset, only while not acquired.
Result device_set_property(Device* device, Property property, const PropHeader* header);

// Needs a data format. A foreground device cannot be acquired while another
// window has the focus (kErrOtherAppHasPrio); acquiring an acquired device
// answers kNoEffect.
Result device_acquire(Device* device);
// kNoEffect when the device was not acquired.
Result device_unacquire(Device* device);
// Frees the device; the handle must not be used again.
uint32_t device_release(Device* device);

// Brings a controller's state up to date: kOk, or kNoEffect for a device
// that needs no polling.
Result device_poll(Device* device);

// Copies the current state; size must match the data format. A device whose
// acquisition was taken away (the window lost the focus, the controller was
// unplugged) answers kErrInputLost on its next call, and kErrNotAcquired
// after that until it is acquired again.
Result device_get_state(Device* device, uint32_t size, void* data);

}  // namespace inp
