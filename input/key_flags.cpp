#include "input/key_flags.h"

#include "platform/input/keys.h"

int32_t key_flags[kKeyFlagAnzahl] = {};

uint8_t keyboard_state[256] = {};
int32_t mouse_left = 0;
int32_t mouse_right = 0;
int32_t joystick_x = 0;
int32_t joystick_y = 0;
int32_t joystick_buttons[4] = {};
int32_t joystick_present = 0;

namespace {

// A deflection counts beyond this, either way; 30 itself is centred.
constexpr int32_t kJoySchwelle = 30;

bool taste(uint8_t code) { return (keyboard_state[code] & inp::kKeyHeld) != 0; }

}  // namespace

void Key_Flags_setzen() {
    // Without a joystick its fields may hold stale values: none of them count.
    const bool joy = joystick_present == 1;
    const bool rechts = joy && joystick_x > kJoySchwelle;
    const bool links = joy && joystick_x < -kJoySchwelle;
    const bool unten = joy && joystick_y > kJoySchwelle;
    const bool oben = joy && joystick_y < -kJoySchwelle;
    const bool knopf0 = joy && joystick_buttons[0] == 1;
    // Button 1 shifts the X axis from the movement flags to W and Q.
    const bool umschalt = joy && joystick_buttons[1] == 1;

    key_flags[kTasteLaser] = taste(inp::kKeySpace) || knopf0;
    key_flags[kTasteRakete] = taste(inp::kKeyReturn);
    key_flags[kTasteMaus] = mouse_left != 0;
    key_flags[kTasteEnde] = taste(inp::kKeyEscape) || mouse_right != 0;
    key_flags[kTasteUnten] = taste(inp::kKeyDown) || unten;
    key_flags[kTasteOben] = taste(inp::kKeyUp) || oben;
    key_flags[kTasteRechts] = taste(inp::kKeyRight) || (rechts && !umschalt);
    key_flags[kTasteLinks] = taste(inp::kKeyLeft) || (links && !umschalt);
    key_flags[kTasteA] = taste(inp::kKeyA);
    key_flags[kTasteZ] = taste(inp::kKeyZ);
    key_flags[kTasteW] = taste(inp::kKeyW) || (rechts && umschalt);
    key_flags[kTasteQ] = taste(inp::kKeyQ) || (links && umschalt);
    key_flags[kTasteRueck] = taste(inp::kKeyBack);
    key_flags[kTasteF1] = taste(inp::kKeyF1);
    key_flags[kTasteF3] = taste(inp::kKeyF3);
    key_flags[kTasteF2] = taste(inp::kKeyF2);
    key_flags[kTasteF4] = taste(inp::kKeyF4);
    key_flags[kTasteLevel1] = taste(inp::kKeyTab);
}
