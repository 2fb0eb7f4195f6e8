// SDL2 input devices. The keyboard state is SDL's, translated to scan codes
// through the key table; the mouse buttons come from SDL_GetMouseState; a
// game controller is opened through SDL's game-controller mapping when SDL
// knows the pad (A, B, X, Y are buttons 0 to 3, the left stick and the d-pad
// move X and Y) and as a raw joystick otherwise (axes 0 and 1, buttons 0 to 3
// and on). Foreground devices follow the game window's focus.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "platform/input/backend.h"
#include "platform/input/device_core.h"
#include "platform/input/input.h"
#include "platform/input/keys.h"
#include "platform/memory.h"
#include "platform/window/sdl/sdl_window.h"

namespace inp {

// Created by input_create and freed by input_release. It owns no SDL handles; each Device keeps
// its own.
struct Input {
    bool controllers_ready = false;  // the game-controller subsystem is up
};

// Only a joystick device has pad or stick set. When pad is set, stick is borrowed from it and
// closing the pad is enough; when pad is null, stick was opened directly and must be closed
// itself. mouse_x and mouse_y are the cursor position at the last mouse read, the base for the
// next movement.
struct Device {
    core::DeviceCore core;
    SDL_GameController* pad = nullptr;  // known pads
    SDL_Joystick* stick = nullptr;      // the pad's joystick, or a raw joystick
    int mouse_x = 0;
    int mouse_y = 0;
    // False until the first mouse read, when there is no earlier position to measure from.
    bool mouse_seen = false;
};

namespace {

constexpr uint16_t kGuidTag = 0x5344;  // "SD": a controller instance of this backend

// The instance GUID of an SDL joystick instance: its instance id, and the
// first bytes of SDL's product GUID.
Guid guid_of(int device_index) {
    Guid guid{};
    // SDL's device index shifts as pads come and go, but the instance id stays with a connected
    // pad, so a GUID from an enumeration still finds the same pad later. A pad that is plugged in
    // again gets a new id and so a new GUID.
    guid.data1 = static_cast<uint32_t>(SDL_JoystickGetDeviceInstanceID(device_index));
    guid.data2 = kGuidTag;
    guid.data3 = 0x0001;
    const SDL_JoystickGUID product = SDL_JoystickGetDeviceGUID(device_index);
    std::memcpy(guid.data4, product.data, sizeof guid.data4);
    return guid;
}

// The keyboard and mouse count as present at all times; only a controller can be unplugged.
bool attached(const Device& device) {
    if (device.core.kind != core::Kind::Joystick) return true;
    return device.stick != nullptr && SDL_JoystickGetAttached(device.stick);
}

// Focus and unplugging take the acquisition away before every poll and read.
void check_device(Device& device) {
    core::check_device(device.core, plat::sdl::has_focus(), attached(device));
}

void read_keyboard(uint8_t* out) {
    // Cleared first, so an early return below reports no key held.
    std::memset(out, 0, kKeyboardStateSize);
    int count = 0;
    const Uint8* keys = SDL_GetKeyboardState(&count);
    if (keys == nullptr) return;
    static Uint8 tapped[SDL_NUM_SCANCODES];
    plat::sdl::take_key_presses(tapped);
    for (const KeyInfo& key : key_table()) {
        // Scancode 0 marks a table row without a key. The upper bound keeps the index inside
        // tapped; SDL's own array has its separate length, count, tested below.
        if (key.scancode == 0 || key.scancode >= SDL_NUM_SCANCODES) continue;
        // A key counts as held when it is down now or is marked in tapped, so a marked press is
        // reported even if the key is already up. The bit is ORed in because several rows can
        // share a code: a later row whose key is up must not clear it.
        if ((key.scancode < count && keys[key.scancode]) || tapped[key.scancode])
            out[key.code] |= kKeyHeld;
    }
}

// Movement is the difference between this cursor position and that of the last read. If x was 100
// and is now 130, out->x is 30. Each read moves the base, so a movement is reported once.
void read_mouse(Device& device, MouseState* out) {
    *out = {};
    int x = 0;
    int y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y) | plat::sdl::take_mouse_presses();
    if (device.mouse_seen) {
        out->x = x - device.mouse_x;
        out->y = y - device.mouse_y;
    }
    device.mouse_x = x;
    device.mouse_y = y;
    device.mouse_seen = true;
    // The order is left, right, middle, first extra button. SDL numbers the middle button 2 and
    // the right one 3, so the masks are listed rather than computed from the index.
    const Uint32 order[4] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK,
                             SDL_BUTTON_X1MASK};
    for (int i = 0; i < 4; ++i) out->buttons[i] = (buttons & order[i]) ? 0x80 : 0;
}

// The span of SDL's signed 16-bit axis values, passed to scale_axes as the input range.
constexpr int32_t kAxisLo = -32768;
constexpr int32_t kAxisHi = 32767;

// Angles are in hundredths of a degree, clockwise from up, so right is 9000. Centred gives
// 0xFFFFFFFF, and so does an impossible mix such as up with down.
uint32_t pov_of_hat(Uint8 hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return 0xFFFFFFFFu;
    }
}

void read_joystick(const Device& device, JoyState* out) {
    std::memset(out, 0, sizeof *out);
    // Zero would mean "up", so each hat has to be set to the centred value after the clearing.
    for (uint32_t& pov : out->pov) pov = 0xFFFFFFFFu;
    // Axes the device lacks stay at 0, the middle. For a known pad, entry 2 is left trigger minus
    // right trigger: left fully pressed gives 32767, right fully pressed -32767, and both together
    // cancel to 0.
    int32_t raw[core::kAxisCount] = {};

    if (device.pad != nullptr) {
        SDL_GameController* pad = device.pad;
        raw[0] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
        raw[1] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);
        // The d-pad deflects the stick axes fully, for players who prefer it.
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) raw[0] = kAxisLo;
        // The later test wins, so left and right together end up as right, and up and down
        // together as down.
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) raw[0] = kAxisHi;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) raw[1] = kAxisLo;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) raw[1] = kAxisHi;
        // The triggers share Z, as pads commonly report them: left one way, right the other.
        raw[2] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT) -
                 SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
        raw[3] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
        raw[4] = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY);

        // The position in this list is the button number that is reported, so reordering it or
        // inserting in the middle changes what each number means.
        const SDL_GameControllerButton order[] = {
            SDL_CONTROLLER_BUTTON_A,
            SDL_CONTROLLER_BUTTON_B,
            SDL_CONTROLLER_BUTTON_X,
            SDL_CONTROLLER_BUTTON_Y,
            SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
            SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
            SDL_CONTROLLER_BUTTON_BACK,
            SDL_CONTROLLER_BUTTON_START,
            SDL_CONTROLLER_BUTTON_LEFTSTICK,
            SDL_CONTROLLER_BUTTON_RIGHTSTICK,
            SDL_CONTROLLER_BUTTON_GUIDE,
        };
        for (size_t i = 0; i < sizeof order / sizeof order[0]; ++i)
            out->buttons[i] = SDL_GameControllerGetButton(pad, order[i]) ? 0x80 : 0;

        // The d-pad is reported as a hat too, besides moving the stick axes above. Up with right
        // combines to SDL_HAT_RIGHTUP, which becomes 4500.
        const bool up = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
        const bool down = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
        const bool left = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
        const bool right = SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
        Uint8 hat = SDL_HAT_CENTERED;
        if (up) hat |= SDL_HAT_UP;
        if (down) hat |= SDL_HAT_DOWN;
        if (left) hat |= SDL_HAT_LEFT;
        if (right) hat |= SDL_HAT_RIGHT;
        out->pov[0] = pov_of_hat(hat);
    } else {
        SDL_Joystick* stick = device.stick;
        const int axes = SDL_JoystickNumAxes(stick);
        // The device's own count and the room in the array both limit each of these loops; extra
        // axes, buttons and hats are ignored.
        for (int i = 0; i < core::kAxisCount && i < axes; ++i)
            raw[i] = SDL_JoystickGetAxis(stick, i);
        const int buttons = SDL_JoystickNumButtons(stick);
        for (int i = 0; i < 32 && i < buttons; ++i)
            out->buttons[i] = SDL_JoystickGetButton(stick, i) ? 0x80 : 0;
        const int hats = SDL_JoystickNumHats(stick);
        for (int i = 0; i < 4 && i < hats; ++i)
            out->pov[i] = pov_of_hat(SDL_JoystickGetHat(stick, i));
    }

    // Both branches fill raw in SDL's range, so the scaling to the device's own settings happens
    // once, here.
    core::scale_axes(device.core, raw, kAxisLo, kAxisHi, out);
}

}  // namespace

Result input_create(void* /*instance*/, uint32_t version, Input** out) {
    if (Result r = core::begin_create(version, out); r != kOk) return r;
    // Video and events are required, since the keyboard, mouse and focus depend on them; the
    // controller subsystem below may fail without failing the call.
    if (!plat::sdl::ensure_init(SDL_INIT_VIDEO | SDL_INIT_EVENTS)) return kErrFail;
    Input* input = plat::new_object<Input>();
    if (input == nullptr) return kErrOutOfMemory;
    // Without controller support the game still has keyboard and mouse.
    input->controllers_ready = plat::sdl::ensure_init(SDL_INIT_GAMECONTROLLER);
    *out = input;
    return kOk;
}

uint32_t input_release(Input* input) {
    delete input;
    return 0;
}

Result input_enum_devices(Input* input, uint32_t device_class, EnumCallback callback,
                          void* reference, uint32_t flags) {
    // A value means that the enumeration is already settled, by an error or otherwise. Only an
    // empty result goes on to the controllers.
    if (auto done = core::begin_enum(input, device_class, callback, reference, flags)) return *done;
    // Missing controller support is not an error: the enumeration succeeds and reports no
    // controllers.
    if (!input->controllers_ready) return kOk;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // Decides both the reported type and which SDL call supplies the name. input_create_device
        // makes the same test to choose how to open the device.
        const bool known = SDL_IsGameController(i);
        const char* name = known ? SDL_GameControllerNameForIndex(i) : SDL_JoystickNameForIndex(i);
        if (!core::report_device(callback, reference, guid_of(i),
                                 known ? kDevTypeGamepad : kDevTypeJoystick, name))
            break;
    }
    return kOk;
}

// System devices are tried first, then the GUID is compared with those of the controllers
// connected now. One that was unplugged since the enumeration no longer matches and gives
// kErrDeviceNotRegistered.
Result backend::input_create_device(Input* input, const Guid& guid, Device** out) {
    if (Result r = core::begin_create_device(input, out); r != kOk) return r;
    if (auto made = core::make_system_device(guid, out)) return *made;
    // The tag rules out GUIDs that guid_of did not build, without asking SDL about any device.
    if (!input->controllers_ready || guid.data2 != kGuidTag) return kErrDeviceNotRegistered;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        if (!(guid_of(i) == guid)) continue;
        // Filled in on the stack and copied to the heap once opening has worked. Device has no
        // destructor that closes handles, so the copy simply takes them over.
        Device device;
        device.core.kind = core::Kind::Joystick;
        if (SDL_IsGameController(i)) {
            device.pad = SDL_GameControllerOpen(i);
            if (device.pad != nullptr) device.stick = SDL_GameControllerGetJoystick(device.pad);
        } else {
            device.stick = SDL_JoystickOpen(i);
        }
        if (device.stick == nullptr) {
            // The error text is read before the pad is closed, because later SDL calls can replace
            // it.
            std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
            if (device.pad != nullptr) SDL_GameControllerClose(device.pad);
            return kErrFail;
        }
        Device* made = plat::new_object<Device>(device);
        // Nothing owns the open handles yet, so they are closed here, by the same rule as in
        // device_release: the pad if there is one, otherwise the stick.
        if (made == nullptr) {
            if (device.pad != nullptr)
                SDL_GameControllerClose(device.pad);
            else
                SDL_JoystickClose(device.stick);
            return kErrOutOfMemory;
        }
        *out = made;
        return kOk;
    }
    return kErrDeviceNotRegistered;
}

Result backend::device_core(Device* device, core::CoreCall /*call*/, core::DeviceCore** out) {
    if (device == nullptr) return kErrPointer;
    *out = &device->core;
    return kOk;
}

Result backend::device_acquire(Device* device) {
    if (device == nullptr) return kErrPointer;
    // Focus and presence are looked up at the moment of the call; check_device looks at them again
    // on each poll and read.
    return core::acquire(device->core, plat::sdl::has_focus(), attached(*device));
}

uint32_t device_release(Device* device) {
    if (device == nullptr) return 0;
    if (device->pad != nullptr) {
        // This also covers the stick that came from the pad, so closing that one as well would
        // release it twice.
        SDL_GameControllerClose(device->pad);
    } else if (device->stick != nullptr) {
        SDL_JoystickClose(device->stick);
    }
    delete device;
    return 0;
}

Result backend::device_poll(Device* device) {
    if (device == nullptr) return kErrPointer;
    // Must come before check_acquired, so that a loss of focus or an unplugged pad shows in this
    // very call and not in the next.
    check_device(*device);
    if (Result r = core::check_acquired(device->core); r != kOk) return r;
    // Refreshes SDL's controller values. device_get_state does not do this itself, so it returns
    // the values of the last update.
    if (device->core.kind == core::Kind::Joystick) SDL_JoystickUpdate();
    return core::poll_answer(device->core);
}

Result backend::device_get_state(Device* device, uint32_t size, void* data) {
    if (device == nullptr) return kErrPointer;
    check_device(*device);
    // A refused read returns before the readers run. Pending presses are not taken and the mouse
    // base does not move, so the next successful read still reports them.
    if (Result r = core::check_read(device->core, size, data); r != kOk) return r;
    core::read_state(
        device->core, data, read_keyboard, [&](MouseState* out) { read_mouse(*device, out); },
        [&](JoyState* out) { read_joystick(*device, out); });
    return kOk;
}

}  // namespace inp
