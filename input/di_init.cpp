/*
 * Builds input up in a chain, from the input object to the keyboard, the mouse and, if the
 * enumeration finds one, a game controller. DI_Init stops at the first step that fails and leaves
 * what it has made so far in the global pointers, where DI_Release finds and frees it. The
 * enumeration callback hands its find on through joystick_guid and joystick_present;
 * Joystick_erzeugen needs the first, and DI_Update tests the second before it touches di_joystick.
 */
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

// Returns 0, the failure value of the set-up functions, so that a caller can report and fail in
// one statement.
int fehler(const char* text) {
    plat::message_box(game_window, text, "XXX");
    return 0;
}

// Sets the range of one axis, picked by its offset in the joystick data. The limits fix the scale
// of joystick_x and joystick_y: the threshold of 30 in Key_Flags_setzen is 3 percent of a full
// deflection.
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

// The keyboard and the mouse are set up alike: made, given their data format
// and cooperative level, and acquired. Only the device and the texts of its
// messages differ.
struct Geraet_Einrichtung {
    const inp::Guid& guid;
    inp::DataFormat format;
    // Points at the global pointer itself, so a device whose later steps fail is still within
    // reach of DI_Release.
    inp::Device** device;
    const char* fehler_erzeugen;
    const char* fehler_format;
    const char* fehler_kooperation;
    const char* fehler_acquire;
    const char* aktiv;
};

// Acquiring comes last because the device needs its data format by then. On failure the device is
// not released here.
int Geraet_einrichten(const Geraet_Einrichtung& g) {
    if (inp::input_create_device(di_object, g.guid, g.device) != inp::kOk)
        return fehler(g.fehler_erzeugen);
    if (inp::device_set_data_format(*g.device, g.format) != inp::kOk)
        return fehler(g.fehler_format);
    if (inp::device_set_cooperative_level(*g.device, game_window, kKooperation) != inp::kOk)
        return fehler(g.fehler_kooperation);
    if (inp::device_acquire(*g.device) != inp::kOk) return fehler(g.fehler_acquire);
    log_printf("%s", g.aktiv);
    return 1;
}

// Takes the pointer by reference to clear the global one; the null test then makes a second
// release do nothing.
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

    if (!Geraet_einrichten({inp::kGuidSysKeyboard, inp::kFormatKeyboard, &di_keyboard,
                            "DInput Fehler KB: CreateDeviceEx()", "DInput Fehler KB: SetDFormat()",
                            "DInput Fehler KB: SetCoopLevel()", "DInput Fehler KB: Acquire()",
                            "DI_Init: Tastatur ist aktiv \n"}))
        return 0;
    if (!Geraet_einrichten({inp::kGuidSysMouse, inp::kFormatMouse, &di_mouse,
                            "DInput Fehler M: CreateDeviceEx()", "DInput Fehler M: SetDFormat()",
                            "DInput Fehler M: SetCoopLevel()", "DInput Fehler M: Acquire()",
                            "DI_Init: Maus ist aktiv \n"}))
        return 0;

    // Finding no controller is not an error: the callback does not run, joystick_present is not
    // set, and the game goes on without one.
    if (inp::input_enum_devices(di_object, inp::kDevClassGameCtrl, Joystick_Enum_Callback,
                                &joystick_guid, inp::kEnumAttachedOnly) != inp::kOk)
        return fehler("DInput Fehler J: EnumDevices()");
    // A controller that is found but cannot be set up fails the whole start, with a second message
    // box after the one from Joystick_erzeugen.
    if (joystick_present == 1 && Joystick_erzeugen() == 0)
        return fehler("DInput Fehler J: xxxJoystick_erzeugen()");

    log_printf("DI_Init: successful \n");
    return 1;
}

int Joystick_Enum_Callback(const inp::DeviceInstance* instance, void* reference) {
    if (reference != nullptr && instance != nullptr)
        std::memcpy(reference, &instance->guid_instance, sizeof(inp::Guid));
    joystick_present = 1;
    // Ends the enumeration, so a later controller cannot overwrite the GUID just stored.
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
    // Devices are made only through di_object, so without it there are none to free. Below, they
    // go before the object that made them.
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
    // Needed although DI_Release clears it too, because that function returns early when di_object
    // is null.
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
