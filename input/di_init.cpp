#include "input/di_init.h"

#include <cstring>

#include "base/frame_state.h"
#include "base/log.h"
#include "input/key_flags.h"

inp::Input* di_object = nullptr;
inp::Device* di_keyboard = nullptr;
inp::Device* di_mouse = nullptr;
inp::Device* di_joystick = nullptr;
inp::Guid joystick_guid = {};

namespace {

// Non-exclusive, and only while the game window has the focus.
constexpr uint32_t kKooperation = inp::kCoopNonExclusive | inp::kCoopForeground;

int fehler(const char* text) {
    plat::message_box(game_window, text, "XXX");
    return 0;
}

inp::Result achse_einstellen(uint32_t offset) {
    inp::PropRange range{};
    range.header.size = sizeof(inp::PropRange);
    range.header.header_size = sizeof(inp::PropHeader);
    range.header.object = offset;
    range.header.how = inp::kPropHowByOffset;
    range.min = -1000;
    range.max = 1000;
    return inp::device_set_property(di_joystick, inp::kPropRange, &range.header);
}

void freigeben(inp::Device*& device) {
    if (device == nullptr) return;
    inp::device_unacquire(device);
    inp::device_release(device);
    device = nullptr;
}

}  // namespace

int DI_Init(void* instance) {
    for (int32_t& flag : key_flags) flag = 0;

    if (inp::input_create(instance, inp::kVersion, &di_object) != inp::kOk)
        return fehler("DInput Fehler: DInputCreateEx()");

    if (inp::input_create_device(di_object, inp::kGuidSysKeyboard, &di_keyboard) != inp::kOk)
        return fehler("DInput Fehler KB: CreateDeviceEx()");
    if (inp::device_set_data_format(di_keyboard, inp::kFormatKeyboard) != inp::kOk)
        return fehler("DInput Fehler KB: SetDFormat()");
    if (inp::device_set_cooperative_level(di_keyboard, game_window, kKooperation) != inp::kOk)
        return fehler("DInput Fehler KB: SetCoopLevel()");
    if (inp::device_acquire(di_keyboard) != inp::kOk) return fehler("DInput Fehler KB: Acquire()");
    log_printf("DI_Init: Tastatur ist aktiv \n");

    if (inp::input_create_device(di_object, inp::kGuidSysMouse, &di_mouse) != inp::kOk)
        return fehler("DInput Fehler M: CreateDeviceEx()");
    if (inp::device_set_data_format(di_mouse, inp::kFormatMouse) != inp::kOk)
        return fehler("DInput Fehler M: SetDFormat()");
    if (inp::device_set_cooperative_level(di_mouse, game_window, kKooperation) != inp::kOk)
        return fehler("DInput Fehler M: SetCoopLevel()");
    if (inp::device_acquire(di_mouse) != inp::kOk) return fehler("DInput Fehler M: Acquire()");
    log_printf("DI_Init: Maus ist aktiv \n");

    if (inp::input_enum_devices(di_object, inp::kDevClassGameCtrl, Joystick_Enum_Callback,
                                &joystick_guid, inp::kEnumAttachedOnly) != inp::kOk)
        return fehler("DInput Fehler J: EnumDevices()");
    if (joystick_present == 1 && Joystick_erzeugen() == 0)
        return fehler("DInput Fehler J: xxxJoystick_erzeugen()");

    log_printf("DI_Init: successful \n");
    return 1;
}

int Joystick_Enum_Callback(const inp::DeviceInstance* instance, void* reference) {
    if (reference != nullptr && instance != nullptr)
        std::memcpy(reference, &instance->guid_instance, sizeof(inp::Guid));
    joystick_present = 1;
    return inp::kEnumStop;
}

int Joystick_erzeugen() {
    if (inp::input_create_device(di_object, joystick_guid, &di_joystick) != inp::kOk)
        return fehler("DInput Fehler J: CreateDeviceEx()");
    if (inp::device_set_data_format(di_joystick, inp::kFormatJoystick) != inp::kOk)
        return fehler("DInput Fehler J: SetDataFormat()");
    if (inp::device_set_cooperative_level(di_joystick, game_window, kKooperation) != inp::kOk)
        return fehler("DInput Fehler J: SetCoopLevel()");
    if (achse_einstellen(inp::kJoyOffsetX) != inp::kOk)
        return fehler("DInput Fehler J: SetProperty() X");
    if (achse_einstellen(inp::kJoyOffsetY) != inp::kOk)
        return fehler("DInput Fehler J: SetProperty() Y");
    if (inp::device_acquire(di_joystick) != inp::kOk) return fehler("DInput Fehler J: Acquire()");
    log_printf("DI_Init: Joy ist aktiv \n");
    return 1;
}

void DI_Release() {
    if (di_object == nullptr) return;
    freigeben(di_keyboard);
    freigeben(di_mouse);
    freigeben(di_joystick);
    joystick_present = 0;
    inp::input_release(di_object);
    di_object = nullptr;
}

void Input_reset() {
    DI_Release();
    joystick_present = 0;
    joystick_guid = {};
    for (int32_t& flag : key_flags) flag = 0;
    std::memset(keyboard_state, 0, sizeof keyboard_state);
    mouse_left = 0;
    mouse_right = 0;
    joystick_x = 0;
    joystick_y = 0;
    for (int32_t& button : joystick_buttons) button = 0;
}
