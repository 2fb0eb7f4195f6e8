// Control of the headless input devices, for tests and the headless runner.
// Which keys, mouse buttons and controller values are held, how many game
// controllers are attached, and which calls fail are plain data. The focus is
// the headless window's (plat::headless::has_focus): a foreground device
// loses its acquisition when it goes.
#pragma once

#include <cstdint>

#include "platform/input/input.h"

namespace plat::headless {

// What the player holds right now. The controller values are in -1000..1000
// (left / up negative) and are scaled to each axis's range when read.
struct HeldInput {
    uint8_t keys[256] = {};  // by scan code, bit 7 (inp::kKeyHeld) while down
    bool mouse_left = false;
    bool mouse_right = false;
    int32_t joy_x = 0;
    int32_t joy_y = 0;
    bool joy_buttons[4] = {};
};

HeldInput& held_input();

// Game controllers attached from the start (0: none). They are enumerated in
// index order; all of them report the held controller values.
void set_controllers(uint32_t count);
// The instance GUID of controller index.
inp::Guid controller_guid(uint32_t index);

// A call that can be made to fail.
enum class InputTarget : uint8_t { Object, Keyboard, Mouse, Joystick };
enum class InputCall : uint8_t {
    Create,          // input_create (target Object)
    EnumDevices,     // input_enum_devices (target Object)
    CreateDevice,    // input_create_device, by the device it would make
    SetDataFormat,
    SetCooperativeLevel,
    SetProperty,
    Acquire,
    Unacquire,
    Poll,
    GetState,
};

// The matching calls after the first `skip` answer `code` instead of doing
// their work, `times` times; calls count from the moment the failure is
// added. When several failures are due, the one added first answers. An injected kErrInputLost on Poll or GetState
// takes the acquisition away, as a real loss would.
struct InputFailure {
    InputTarget target;
    InputCall call;
    inp::Result code = inp::kErrFail;
    uint32_t skip = 0;
    uint32_t times = UINT32_MAX;
};
void add_input_failure(const InputFailure& failure);

// How often the call was made to the target since the last reset (failed
// calls count too).
uint32_t input_calls(InputTarget target, InputCall call);

// Objects created and not yet released (input objects and devices).
uint32_t live_input_objects();
// Calls made with a handle that had already been released; always 0 in a
// sound program.
uint32_t stale_input_calls();

// The cooperative-level flags last set on the live device of that kind, 0
// when there is none.
uint32_t cooperative_flags(InputTarget target);

// Back to nothing held, no controller, no failures, counters zero; frees
// every object, so handles from before are dead.
void input_reset();

}  // namespace plat::headless
