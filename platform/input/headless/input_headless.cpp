// Headless input devices: the state comes from held_input(), the focus from
// the headless window, failures from the injection list. Objects live until
// the reset so that a call through a released handle is counted rather
// than undefined.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/headless.h"
#include "platform/input/backend.h"
#include "platform/input/device_core.h"
#include "platform/input/input.h"
#include "platform/memory.h"

namespace inp {

struct Input {
    bool released = false;
};

// The target is worked out from the core's kind at creation and picks both the call counter and
// the injected failures that apply to this device.
struct Device {
    plat::headless::InputTarget target;
    core::DeviceCore core;
    uint32_t controller = 0;  // index, for a joystick
    bool released = false;
};

}  // namespace inp

namespace plat::headless {

namespace {

// These must equal the number of enumerators in InputTarget and InputCall, whose values index the
// counter table directly; a new enumerator without a larger constant would index past its end.
constexpr int kTargets = 4;
constexpr int kCalls = 10;

// Pairs a failure with the number of matching calls seen since it was added, which is what skip
// and times are measured against.
struct Injected {
    InputFailure failure;
    uint32_t seen = 0;
};

// Holds everything the reset clears. The objects sit behind unique_ptr so that handles given out
// keep their address when the vectors grow. live counts objects not yet released, not the vectors'
// sizes.
struct State {
    std::vector<Injected> failures;
    uint32_t calls[kTargets][kCalls] = {};
    std::vector<std::unique_ptr<inp::Input>> inputs;
    std::vector<std::unique_ptr<inp::Device>> devices;
    uint32_t live = 0;
    uint32_t stale = 0;
};

State& state() {
    static State s;
    return s;
}

// Counts the call and answers the injected code, or kOk to go ahead.
inp::Result enter(InputTarget target, InputCall call) {
    State& s = state();
    ++s.calls[int(target)][int(call)];
    // Every matching entry counts the call; the first one due answers it.
    inp::Result answer = inp::kOk;
    // Kept apart from the answer because an entry may inject kOk, which must still take precedence
    // over entries added later.
    bool answered = false;
    for (Injected& injected : s.failures) {
        const InputFailure& f = injected.failure;
        if (f.target != target || f.call != call) continue;
        const uint32_t n = injected.seen++;
        // With skip 2 and times 1, calls 0 and 1 pass, call 2 gets the code and call 3 passes
        // again. Subtracting skip, instead of adding it to times, avoids overflow when times is
        // its default UINT32_MAX.
        if (!answered && n >= f.skip && n - f.skip < f.times) {
            answer = f.code;
            answered = true;
        }
    }
    return answer;
}

// Null and released handles are both refused, but only a released one raises the stale counter.
bool dead(const inp::Device* device) {
    if (device == nullptr) return true;
    if (device->released) {
        ++state().stale;
        return true;
    }
    return false;
}

InputTarget target_of(inp::core::Kind kind) {
    switch (kind) {
        case inp::core::Kind::Keyboard: return InputTarget::Keyboard;
        case inp::core::Kind::Mouse: return InputTarget::Mouse;
        default: return InputTarget::Joystick;
    }
}

// A controller is attached while the configuration still has it.
bool attached(const inp::Device& device) {
    // Lowering the configured count unplugs the highest indices: going from 2 to 1 detaches
    // controller 1 and leaves controller 0. Keyboard and mouse stay attached.
    return device.core.kind != inp::core::Kind::Joystick ||
           device.controller < config().input.controllers;
}

void fill_joystick(const inp::Device& device, inp::JoyState* out) {
    const HeldInput& held = held_input();
    std::memset(out, 0, sizeof(*out));
    // The four axes without a held value read as raw 0, the middle of the scale, and not as the
    // minimum of their range.
    const int32_t raw[inp::core::kAxisCount] = {held.joy_x, held.joy_y, 0, 0, 0, 0};
    inp::core::scale_axes(device.core, raw, -1000, 1000, out);
    for (uint32_t& pov : out->pov) pov = 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) out->buttons[i] = held.joy_buttons[i] ? 0x80 : 0;
}

}  // namespace

// The index goes into the first field, so each controller gets its own GUID and
// input_create_device can find it by comparing against the same function.
inp::Guid controller_guid(uint32_t index) {
    return {0x4A4F5900u + index, 0x0002, 0x0001, {'H', 'E', 'A', 'D', 'L', 'E', 'S', 'S'}};
}

void add_input_failure(const InputFailure& failure) { state().failures.push_back({failure, 0}); }

uint32_t input_calls(InputTarget target, InputCall call) {
    return state().calls[int(target)][int(call)];
}

uint32_t live_input_objects() { return state().live; }

uint32_t stale_input_calls() { return state().stale; }

// Searches in creation order, so with several live devices of one kind the oldest answers.
uint32_t cooperative_flags(InputTarget target) {
    for (const auto& device : state().devices) {
        if (!device->released && device->target == target) return device->core.coop_flags;
    }
    return 0;
}

// Replacing the state destroys the input objects and devices it owns. Handles from before then
// dangle and must not be used, not even to have them counted as stale.
void detail::reset_input() {
    state() = State{};
    held_input() = HeldInput{};
}

}  // namespace plat::headless

namespace inp {

using plat::headless::enter;
using plat::headless::InputCall;
using plat::headless::InputTarget;
using plat::headless::state;

Result input_create(void* /*instance*/, uint32_t version, Input** out) {
    if (out == nullptr) return kErrPointer;
    *out = nullptr;
    // Runs before the version check, so a call with a wrong version is counted and can be made to
    // fail; a call with a null out is not.
    if (Result r = enter(InputTarget::Object, InputCall::Create); r != kOk) return r;
    if (version < kVersion) return kErrOldVersion;
    if (version > kVersion) return kErrBetaVersion;
    auto& s = state();
    std::unique_ptr<Input> input(plat::new_object<Input>());
    // If storing the pointer fails, the unique_ptr frees the object. The live count goes up only
    // after the object is stored, so a failed creation leaves it unchanged.
    if (input == nullptr || !plat::try_allocate([&] { s.inputs.push_back(std::move(input)); }))
        return kErrOutOfMemory;
    ++s.live;
    *out = s.inputs.back().get();
    return kOk;
}

uint32_t input_release(Input* input) {
    if (input == nullptr) return 0;
    // A second release is counted as stale and leaves the live count alone, which keeps that
    // unsigned number from dropping below zero.
    if (input->released) {
        ++state().stale;
        return 0;
    }
    input->released = true;
    --state().live;
    return 0;
}

Result input_enum_devices(Input* input, uint32_t device_class, EnumCallback callback,
                          void* reference, uint32_t flags) {
    if (input == nullptr) return kErrPointer;
    if (input->released) {
        ++state().stale;
        return kErrPointer;
    }
    if (Result r = enter(InputTarget::Object, InputCall::EnumDevices); r != kOk) return r;
    // Tests whether an answer is present, not its value: a kOk inside the optional still ends the
    // enumeration here.
    if (auto done = core::enum_system_devices(device_class, callback, reference, flags,
                                              "Headless Mouse", "Headless Keyboard"))
        return *done;
    // Read once, so a callback that changes the number of controllers does not affect the
    // enumeration under way.
    const uint32_t count = plat::headless::config().input.controllers;
    for (uint32_t i = 0; i < count; ++i) {
        if (!core::report_device(callback, reference, plat::headless::controller_guid(i),
                                 kDevTypeGamepad, "Headless Gamepad"))
            break;
    }
    return kOk;
}

Result backend::input_create_device(Input* input, const Guid& guid, Device** out) {
    if (Result r = core::begin_create_device(input, out); r != kOk) return r;
    if (input->released) {
        ++state().stale;
        return kErrPointer;
    }
    // Filled in on the stack first, because the kind decides which target the call is counted for.
    // An unknown GUID therefore returns before anything is counted or allocated.
    Device device{};
    if (guid == kGuidSysKeyboard) {
        device.core.kind = core::Kind::Keyboard;
    } else if (guid == kGuidSysMouse) {
        device.core.kind = core::Kind::Mouse;
    } else {
        device.core.kind = core::Kind::Joystick;
        bool found = false;
        for (uint32_t i = 0; i < plat::headless::config().input.controllers && !found; ++i) {
            if (plat::headless::controller_guid(i) == guid) {
                device.controller = i;
                found = true;
            }
        }
        if (!found) return kErrDeviceNotRegistered;
    }
    device.target = plat::headless::target_of(device.core.kind);
    if (Result r = enter(device.target, InputCall::CreateDevice); r != kOk) return r;
    auto& s = state();
    std::unique_ptr<Device> made(plat::new_object<Device>(device));
    if (made == nullptr || !plat::try_allocate([&] { s.devices.push_back(std::move(made)); }))
        return kErrOutOfMemory;
    ++s.live;
    *out = s.devices.back().get();
    return kOk;
}

// An injected failure returns before the core is handed out, so the shared call never reaches it:
// a failed Unacquire, for instance, leaves the device acquired.
Result backend::device_core(Device* device, core::CoreCall call, core::DeviceCore** out) {
    if (plat::headless::dead(device)) return kErrPointer;
    InputCall input_call = InputCall::SetDataFormat;
    switch (call) {
        case core::CoreCall::SetDataFormat: input_call = InputCall::SetDataFormat; break;
        case core::CoreCall::SetCooperativeLevel:
            input_call = InputCall::SetCooperativeLevel;
            break;
        case core::CoreCall::SetProperty: input_call = InputCall::SetProperty; break;
        case core::CoreCall::Unacquire: input_call = InputCall::Unacquire; break;
    }
    if (Result r = enter(device->target, input_call); r != kOk) return r;
    *out = &device->core;
    return kOk;
}

Result backend::device_acquire(Device* device) {
    if (plat::headless::dead(device)) return kErrPointer;
    if (Result r = enter(device->target, InputCall::Acquire); r != kOk) return r;
    return core::acquire(device->core, plat::headless::has_focus(),
                         plat::headless::attached(*device));
}

// Only marks the device; the object stays in the state until the reset. Since dead refuses a
// released device, the live count drops once per device.
uint32_t device_release(Device* device) {
    if (plat::headless::dead(device)) return 0;
    device->core.acquired = false;
    device->released = true;
    --state().live;
    return 0;
}

namespace {

// The device's own answer to a poll or read before any state is copied:
// focus, an unplugged controller, or an injected failure.
Result prepare(Device* device, InputCall call) {
    // Focus and unplugging are applied before the injection is looked up, so a real loss is
    // recorded even when an injected code answers this call. Unless that code is kErrInputLost,
    // the loss is still reported by the next call that gets through.
    core::check_device(device->core, plat::headless::has_focus(),
                       plat::headless::attached(*device));
    Result r = enter(device->target, call);
    if (r == kErrInputLost) {
        core::lose(device->core);
        // lose sets the flag for a later report; left set, it would make the following call answer
        // kErrInputLost a second time instead of kErrNotAcquired.
        device->core.lost = false;  // this answer already reports it
    }
    return r;
}

}  // namespace

Result backend::device_poll(Device* device) {
    if (plat::headless::dead(device)) return kErrPointer;
    if (Result r = prepare(device, InputCall::Poll); r != kOk) return r;
    if (Result r = core::check_acquired(device->core); r != kOk) return r;
    return core::poll_answer(device->core);
}

Result backend::device_get_state(Device* device, uint32_t size, void* data) {
    if (plat::headless::dead(device)) return kErrPointer;
    if (Result r = prepare(device, InputCall::GetState); r != kOk) return r;
    if (Result r = core::check_read(device->core, size, data); r != kOk) return r;

    const inp::HeldInput& held = inp::held_input();
    // check_read has matched size to the format, and the format fits the kind, so the branch taken
    // writes exactly 256, 16 or 80 bytes. The mouse record arrives zeroed, so movement and the
    // buttons not set here read as 0.
    core::read_state(
        device->core, data,
        [&](uint8_t* keys) { std::memcpy(keys, held.keys, kKeyboardStateSize); },
        [&](MouseState* mouse) {
            mouse->buttons[0] = held.mouse_left ? 0x80 : 0;
            mouse->buttons[1] = held.mouse_right ? 0x80 : 0;
        },
        [&](JoyState* joy) { plat::headless::fill_joystick(*device, joy); });
    return kOk;
}

}  // namespace inp
