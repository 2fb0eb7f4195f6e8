// Input devices in the browser. The keyboard is the page's, by the browser's
// key codes translated to SDL scancodes in the page and to scan codes here
// through the key table, as the SDL2 backend does; the mouse buttons are the
// page's; the first pad of the Gamepad API is the one game controller, read
// through the standard mapping (A, B, X, Y are buttons 0 to 3, the left stick
// and the d-pad move X and Y, the triggers share Z, the right stick is RX and
// RY). Scripted input from the page's input option (the runner's script
// format, lines separated by ';' or newlines) is held on top.
// Foreground devices follow the page's focus.
#include <emscripten.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/input/backend.h"
#include "platform/input/device_core.h"
#include "platform/input/input.h"
#include "platform/input/input_script.h"
#include "platform/input/keys.h"
#include "platform/memory.h"
#include "platform/window/web/web_page.h"

namespace inp {

struct Input {
    int unused = 0;
};

struct Device {
    core::DeviceCore core;
};

namespace {

// The first connected pad: axes as -32768..32767 (left stick x, y, right
// stick x, y), the 17 buttons of the standard mapping as 0..32767. 0 when no
// pad is connected.
EM_JS(int, js_read_pad, (int32_t * axes, int32_t* buttons),
      { return Module.shell.readPad(HEAP32, axes >> 2, buttons >> 2) ? 1 : 0; });
EM_JS(char*, js_pad_name, (), { return allocateUTF8(Module.shell.padName()); });
EM_JS(char*, js_input_script, (), {
    const text = Module.shell.options.input;
    if (!text) return 0;
    return allocateUTF8(text);
});
EM_JS(void, js_input_error, (const char* text), { Module.shell.inputError(UTF8ToString(text)); });

// The page's input script, read once; a script the page does not have holds
// nothing.
const InputScript& script() {
    static InputScript s;
    static bool read = false;
    if (!read) {
        read = true;
        if (char* text = js_input_script()) {
            std::string error;
            if (!s.parse(text, "input", &error)) js_input_error(error.c_str());
            std::free(text);
        }
    }
    return s;
}

// What the script holds in the frame the window's pump is in.
const HeldInput& scripted() {
    script().apply(plat::web::frame());
    return held_input();
}

constexpr uint16_t kGuidTag = 0x5742;  // "WB": the pad of this backend
constexpr int kPadButtons = 17;
enum PadButton {
    kA,
    kB,
    kX,
    kY,
    kLb,
    kRb,
    kLt,
    kRt,
    kBack,
    kStart,
    kLs,
    kRs,
    kUp,
    kDown,
    kLeft,
    kRight,
    kGuide
};

constexpr Guid kPadGuid = {0x00000001, kGuidTag, 0x0001, {'G', 'A', 'M', 'E', 'P', 'A', 'D', 0}};

struct PadReading {
    int32_t axes[4];
    int32_t buttons[kPadButtons];
};

bool read_pad(PadReading* pad) {
    std::memset(pad, 0, sizeof *pad);
    return js_read_pad(pad->axes, pad->buttons) != 0;
}

bool attached(const Device& device) {
    if (device.core.kind != core::Kind::Joystick) return true;
    PadReading pad;
    return read_pad(&pad);
}

void check_device(Device& device) {
    core::check_device(device.core, plat::web::has_focus(), attached(device));
}

void read_keyboard(uint8_t* out) {
    static uint8_t keys[plat::web::kScancodes];
    plat::web::take_keys(keys);
    std::memcpy(out, scripted().keys, kKeyboardStateSize);
    for (const KeyInfo& key : key_table()) {
        if (key.scancode != 0 && key.scancode < plat::web::kScancodes && keys[key.scancode] != 0)
            out[key.code] |= kKeyHeld;
    }
}

void read_mouse(MouseState* out) {
    *out = {};
    const HeldInput& held = scripted();
    const uint32_t buttons = plat::web::take_mouse_buttons() | (held.mouse_left ? 1u : 0u) |
                             (held.mouse_right ? 2u : 0u);
    for (int i = 0; i < 4; ++i) out->buttons[i] = (buttons & (1u << i)) ? 0x80 : 0;
}

constexpr int32_t kAxisLo = -32768;
constexpr int32_t kAxisHi = 32767;

void read_joystick(const Device& device, JoyState* out) {
    std::memset(out, 0, sizeof *out);
    for (uint32_t& pov : out->pov) pov = 0xFFFFFFFFu;
    PadReading pad;
    read_pad(&pad);
    const auto down = [&](PadButton b) { return pad.buttons[b] > kAxisHi / 2; };

    int32_t raw[core::kAxisCount] = {pad.axes[0], pad.axes[1], 0, pad.axes[2], pad.axes[3], 0};
    // The d-pad deflects the stick axes fully, for players who prefer it.
    if (down(kLeft)) raw[0] = kAxisLo;
    if (down(kRight)) raw[0] = kAxisHi;
    if (down(kUp)) raw[1] = kAxisLo;
    if (down(kDown)) raw[1] = kAxisHi;
    // The triggers share Z: left one way, right the other.
    raw[2] = pad.buttons[kLt] - pad.buttons[kRt];

    const PadButton order[] = {kA, kB, kX, kY, kLb, kRb, kBack, kStart, kLs, kRs, kGuide};
    for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i)
        out->buttons[i] = down(order[i]) ? 0x80 : 0;

    // The d-pad as the point-of-view hat, clockwise from up in eighths.
    const int dx = (down(kRight) ? 1 : 0) - (down(kLeft) ? 1 : 0);
    const int dy = (down(kDown) ? 1 : 0) - (down(kUp) ? 1 : 0);
    static constexpr uint32_t kPov[3][3] = {
        {31500, 0, 4500}, {27000, 0xFFFFFFFFu, 9000}, {22500, 18000, 13500}};
    out->pov[0] = kPov[dy + 1][dx + 1];

    core::scale_axes(device.core, raw, kAxisLo, kAxisHi, out);
}

}  // namespace

Result input_create(void* /*instance*/, uint32_t version, Input** out) {
    if (Result r = core::begin_create(version, out); r != kOk) return r;
    script();  // a broken script is reported as the game starts
    *out = plat::new_object<Input>();
    return *out != nullptr ? kOk : kErrOutOfMemory;
}

uint32_t input_release(Input* input) {
    delete input;
    return 0;
}

Result input_enum_devices(Input* input, uint32_t device_class, EnumCallback callback,
                          void* reference, uint32_t flags) {
    if (auto done = core::begin_enum(input, device_class, callback, reference, flags)) return *done;
    PadReading pad;
    if (read_pad(&pad)) {
        char* name = js_pad_name();
        core::report_device(callback, reference, kPadGuid, kDevTypeGamepad, name);
        std::free(name);
    }
    return kOk;
}

Result backend::input_create_device(Input* input, const Guid& guid, Device** out) {
    if (Result r = core::begin_create_device(input, out); r != kOk) return r;
    if (auto made = core::make_system_device(guid, out)) return *made;
    PadReading pad;
    if (!(guid == kPadGuid) || !read_pad(&pad)) return kErrDeviceNotRegistered;
    Device* device = plat::new_object<Device>();
    if (device == nullptr) return kErrOutOfMemory;
    device->core.kind = core::Kind::Joystick;
    *out = device;
    return kOk;
}

Result backend::device_core(Device* device, core::CoreCall /*call*/, core::DeviceCore** out) {
    if (device == nullptr) return kErrPointer;
    *out = &device->core;
    return kOk;
}

Result backend::device_acquire(Device* device) {
    if (device == nullptr) return kErrPointer;
    return core::acquire(device->core, plat::web::has_focus(), attached(*device));
}

uint32_t device_release(Device* device) {
    delete device;
    return 0;
}

Result backend::device_poll(Device* device) {
    if (device == nullptr) return kErrPointer;
    check_device(*device);
    if (Result r = core::check_acquired(device->core); r != kOk) return r;
    return core::poll_answer(device->core);
}

Result backend::device_get_state(Device* device, uint32_t size, void* data) {
    if (device == nullptr) return kErrPointer;
    check_device(*device);
    if (Result r = core::check_read(device->core, size, data); r != kOk) return r;
    core::read_state(device->core, data, read_keyboard, read_mouse,
                     [&](JoyState* out) { read_joystick(*device, out); });
    return kOk;
}

}  // namespace inp
