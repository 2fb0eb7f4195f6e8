#include "input/di_update.h"

#include "base/frame_state.h"
#include "base/log.h"
#include "input/di_init.h"
#include "input/key_flags.h"

int DI_Update() {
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
    inp::MouseState maus{};
    inp::Result r = inp::device_get_state(di_mouse, sizeof maus, &maus);
    if (r == inp::kErrInputLost) {
        if (inp::device_acquire(di_mouse) != inp::kOk) {
            log_printf("DI_Init: Maus->Reacquiring failed \n");
            return 0;
        }
        if (inp::device_get_state(di_mouse, sizeof maus, &maus) != inp::kOk) {
            log_printf("DI_Init: Maus->GetDevState failed \n");
            return 0;
        }
    } else if (inp::failed(r)) {
        return 0;
    }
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
    inp::Result r = inp::device_get_state(di_joystick, sizeof joy, &joy);
    if (r == inp::kErrInputLost) {
        if (inp::device_acquire(di_joystick) != inp::kOk) {
            log_printf("DI_Update: Joy->Reacquiring failed \n");
            return 0;
        }
        if (inp::device_get_state(di_joystick, sizeof joy, &joy) != inp::kOk) {
            log_printf("DI_Update: Joy->GetDevState failed \n");
            return 0;
        }
    } else if (inp::failed(r)) {
        return 0;
    }
    for (int n = 0; n < 4; ++n) joystick_buttons[n] = (joy.buttons[n] & 0x80) ? 1 : 0;
    joystick_x = joy.x;
    joystick_y = joy.y;
    return 1;
}
