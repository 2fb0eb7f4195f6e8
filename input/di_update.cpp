/*
 * Reads the devices into the shared input state and, once all reads have succeeded, has
 * Key_Flags_setzen turn that state into key_flags. If a read fails, key_flags keeps the values of
 * the previous frame, though devices read earlier in the call have already updated their part of
 * the state. DI_Init must have succeeded before the first call.
 */
#include "input/di_update.h"

#include "base/frame_state.h"
#include "base/log.h"
#include "input/di_init.h"
#include "input/key_flags.h"

namespace {

// Reads a device's state. A device whose acquisition was taken away is
// acquired again and read once more; when that fails, the step that failed
// goes to the log under the device's name ("DI_Update: Joy->Reacquiring
// failed"). 0 when there is no state to use.
int Zustand_lesen(inp::Device* device, uint32_t size, void* state, const char* name) {
    const inp::Result r = inp::device_get_state(device, size, state);
    if (r == inp::kErrInputLost) {
        if (inp::device_acquire(device) != inp::kOk) {
            log_printf("%s->Reacquiring failed \n", name);
            return 0;
        }
        if (inp::device_get_state(device, size, state) != inp::kOk) {
            log_printf("%s->GetDevState failed \n", name);
            return 0;
        }
    } else if (inp::failed(r)) {
        // Other errors get no retry and no log line here; DI_Update logs the failure.
        return 0;
    }
    return 1;
}

}  // namespace

int DI_Update() {
    // The mouse is not read when the keyboard has failed.
    if (Tastatur_lesen() == 0 || Maus_lesen() == 0) {
        log_printf("DI_Update: Maus || Keyboard failed \n");
        return 0;
    }
    if (joystick_present == 1 && Joystick_lesen() == 0) {
        log_printf("DI_Update: Joy failed \n");
        return 0;
    }
    Key_Flags_setzen();
    return 1;
}

int Tastatur_lesen() {
    inp::Result r = inp::device_get_state(di_keyboard, sizeof keyboard_state, keyboard_state);
    if (r == inp::kOk) return 1;
    if (r == inp::kErrInputLost) {
        // The result is not tested, since the read that follows decides between success and the
        // message box.
        inp::device_acquire(di_keyboard);
        r = inp::device_get_state(di_keyboard, sizeof keyboard_state, keyboard_state);
        if (r == inp::kOk) return 1;
        plat::message_box(game_window, "DInput Fehler KB: GetDState()", "XXX");
        return 0;
    }
    plat::message_box(game_window, "DInput Fehler KB: InvalidParam()", "XXX");
    return 0;
}

int Maus_lesen() {
    // Read into a local first, so mouse_left and mouse_right keep their old values when the read
    // fails.
    inp::MouseState maus{};
    if (Zustand_lesen(di_mouse, sizeof maus, &maus, "DI_Init: Maus") == 0) return 0;
    // Bit 7 marks a button as held; it is reduced to 0 or 1 here.
    mouse_left = (maus.buttons[0] & 0x80) ? 1 : 0;
    mouse_right = (maus.buttons[1] & 0x80) ? 1 : 0;
    return 1;
}

int Joystick_lesen() {
    if (inp::failed(inp::device_poll(di_joystick))) {
        log_printf("DI_Update: Joy->Polling failed \n");
        return 0;
    }
    inp::JoyState joy{};
    if (Zustand_lesen(di_joystick, sizeof joy, &joy, "DI_Update: Joy") == 0) return 0;
    // Key_Flags_setzen compares buttons with exactly 1, so the raw byte 0x80 must not be stored.
    for (int n = 0; n < 4; ++n) joystick_buttons[n] = (joy.buttons[n] & 0x80) ? 1 : 0;
    joystick_x = joy.x;
    joystick_y = joy.y;
    return 1;
}
