/*
 * Runs DI_Init, DI_Release and the joystick enumeration callback on the headless platform and
 * checks them by the global device pointers, the flags, the log and the message boxes. Controller
 * count, focus and injected failures are set before DI_Init, because they decide how far it gets.
 * It sets up keyboard, mouse and joystick in that order, so the log lines already written show
 * which device a failed run stopped at. A failed run leaves its objects in the globals, and
 * DI_Release has to free them.
 */
#include "input/di_init.h"

#include <cstring>

#include "input/key_flags.h"
#include "input_fixture.h"

namespace {

using plat::headless::InputCall;
using plat::headless::InputTarget;

using DiInit = InputTest;

TEST_F(DiInit, WithoutControllerMakesKeyboardAndMouse) {
    // Preset to 1, so that the zeros expected below can come only from DI_Init clearing the flags.
    for (int32_t& flag : key_flags) flag = 1;

    ASSERT_EQ(DI_Init(nullptr), 1);

    EXPECT_EQ(log_text(),
              "DI_Init: Tastatur ist aktiv \n"
              "DI_Init: Maus ist aktiv \n"
              "DI_Init: successful \n");
    EXPECT_TRUE(boxes().empty());
    for (int32_t flag : key_flags) EXPECT_EQ(flag, 0);
    EXPECT_NE(di_object, nullptr);
    EXPECT_NE(di_keyboard, nullptr);
    EXPECT_NE(di_mouse, nullptr);
    // A missing controller is no error: DI_Init still returns 1, and the null pointer together
    // with joystick_present at 0 marks the joystick as absent.
    EXPECT_EQ(di_joystick, nullptr);
    EXPECT_EQ(joystick_present, 0);
    const uint32_t coop = inp::kCoopNonExclusive | inp::kCoopForeground;
    // Pins the combined value, which other tests pass or expect as a plain 6.
    EXPECT_EQ(coop, 6u);
    EXPECT_EQ(plat::headless::cooperative_flags(InputTarget::Keyboard), coop);
    EXPECT_EQ(plat::headless::cooperative_flags(InputTarget::Mouse), coop);
}

TEST_F(DiInit, TakesTheFirstOfTwoControllers) {
    plat::headless::config().input.controllers = 2;

    ASSERT_EQ(DI_Init(nullptr), 1);

    EXPECT_EQ(log_text(),
              "DI_Init: Tastatur ist aktiv \n"
              "DI_Init: Maus ist aktiv \n"
              "DI_Init: Joy ist aktiv \n"
              "DI_Init: successful \n");
    EXPECT_EQ(joystick_present, 1);
    EXPECT_NE(di_joystick, nullptr);
    // Enumeration stops at the first controller found, so the second one never replaces this guid.
    EXPECT_EQ(joystick_guid, plat::headless::controller_guid(0));
    EXPECT_EQ(plat::headless::cooperative_flags(InputTarget::Joystick), 6u);

    // The X and Y ranges were set: a full deflection reads as +-1000.
    plat::headless::held_input().joy_x = 1000;
    // The axes are held at opposite ends, so swapped axes would show. An axis left at the default
    // range would read 65535 or 0 instead of 1000 or -1000.
    plat::headless::held_input().joy_y = -1000;
    inp::JoyState joy{};
    ASSERT_EQ(inp::device_poll(di_joystick), inp::kOk);
    ASSERT_EQ(inp::device_get_state(di_joystick, sizeof joy, &joy), inp::kOk);
    EXPECT_EQ(joy.x, 1000);
    EXPECT_EQ(joy.y, -1000);
}

// The callback is called directly, without DI_Init. It copies the guid from the instance it is
// given, so number 7 need not be attached.
TEST_F(DiInit, EnumCallbackStopsAndToleratesNoReference) {
    inp::DeviceInstance instance{};
    instance.guid_instance = plat::headless::controller_guid(7);
    inp::Guid guid{};
    EXPECT_EQ(Joystick_Enum_Callback(&instance, &guid), inp::kEnumStop);
    EXPECT_EQ(guid, plat::headless::controller_guid(7));
    // Cleared so that the 1 below must come from this call: without a place for the guid the
    // callback skips the copy but still reports a joystick.
    joystick_present = 0;
    EXPECT_EQ(Joystick_Enum_Callback(&instance, nullptr), inp::kEnumStop);
    EXPECT_EQ(joystick_present, 1);
}

// One injected failure and the traces it must leave.
struct FailureCase {
    InputTarget target;
    InputCall call;
    // Matching calls let through before the failure. The X range is set first, so SetProperty with
    // skip 0 fails on X and with skip 1 on Y.
    uint32_t skip;
    inp::Result code;
    // In the order shown. A failed joystick step gives two boxes, its own and then kJ; a failed
    // EnumDevices gives just its own.
    std::vector<std::string> boxes;
    const char* log;  // what was written before the failure
};

// Names a case by its first box in the test output, so boxes must hold at least one entry.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.boxes.front(); }

class DiInitFailure : public InputTest, public ::testing::WithParamInterface<FailureCase> {};

// The log grows by one line per finished device: kKb means the failure came after the keyboard,
// kKbM after the mouse as well.
const char* const kKb = "DI_Init: Tastatur ist aktiv \n";
const char* const kKbM = "DI_Init: Tastatur ist aktiv \nDI_Init: Maus ist aktiv \n";
const char* const kJ = "XXX: DInput Fehler J: xxxJoystick_erzeugen()";

// clang-format off
const FailureCase kFailures[] = {
    {InputTarget::Object, InputCall::Create, 0, inp::kErrFail, {"XXX: DInput Fehler: DInputCreateEx()"}, ""},
    {InputTarget::Keyboard, InputCall::CreateDevice, 0, inp::kErrFail, {"XXX: DInput Fehler KB: CreateDeviceEx()"}, ""},
    {InputTarget::Keyboard, InputCall::SetDataFormat, 0, inp::kErrFail, {"XXX: DInput Fehler KB: SetDFormat()"}, ""},
    {InputTarget::Keyboard, InputCall::SetCooperativeLevel, 0, inp::kErrFail, {"XXX: DInput Fehler KB: SetCoopLevel()"}, ""},
    {InputTarget::Keyboard, InputCall::Acquire, 0, inp::kErrFail, {"XXX: DInput Fehler KB: Acquire()"}, ""},
    // Any answer but DI_OK is a failure, success codes included.
    {InputTarget::Keyboard, InputCall::Acquire, 0, inp::kNoEffect, {"XXX: DInput Fehler KB: Acquire()"}, ""},
    {InputTarget::Mouse, InputCall::CreateDevice, 0, inp::kErrFail, {"XXX: DInput Fehler M: CreateDeviceEx()"}, kKb},
    {InputTarget::Mouse, InputCall::SetDataFormat, 0, inp::kErrFail, {"XXX: DInput Fehler M: SetDFormat()"}, kKb},
    {InputTarget::Mouse, InputCall::SetCooperativeLevel, 0, inp::kErrFail, {"XXX: DInput Fehler M: SetCoopLevel()"}, kKb},
    {InputTarget::Mouse, InputCall::Acquire, 0, inp::kErrOtherAppHasPrio, {"XXX: DInput Fehler M: Acquire()"}, kKb},
    {InputTarget::Object, InputCall::EnumDevices, 0, inp::kErrFail, {"XXX: DInput Fehler J: EnumDevices()"}, kKbM},
    {InputTarget::Joystick, InputCall::CreateDevice, 0, inp::kErrFail, {"XXX: DInput Fehler J: CreateDeviceEx()", kJ}, kKbM},
    {InputTarget::Joystick, InputCall::SetDataFormat, 0, inp::kErrFail, {"XXX: DInput Fehler J: SetDataFormat()", kJ}, kKbM},
    {InputTarget::Joystick, InputCall::SetCooperativeLevel, 0, inp::kErrFail, {"XXX: DInput Fehler J: SetCoopLevel()", kJ}, kKbM},
    {InputTarget::Joystick, InputCall::SetProperty, 0, inp::kErrFail, {"XXX: DInput Fehler J: SetProperty() X", kJ}, kKbM},
    {InputTarget::Joystick, InputCall::SetProperty, 1, inp::kErrFail, {"XXX: DInput Fehler J: SetProperty() Y", kJ}, kKbM},
    {InputTarget::Joystick, InputCall::Acquire, 0, inp::kErrFail, {"XXX: DInput Fehler J: Acquire()", kJ}, kKbM},
};
// clang-format on

TEST_P(DiInitFailure, ShowsItsBoxAndFails) {
    const FailureCase& c = GetParam();
    // The joystick rows need a controller to reach their step; the earlier rows fail before it
    // matters.
    plat::headless::config().input.controllers = 1;
    // fail() takes the code before the skip count, the reverse of their order in FailureCase.
    fail(c.target, c.call, c.code, c.skip);

    EXPECT_EQ(DI_Init(nullptr), 0);

    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_EQ(log_text(), c.log);
    // What was made stays until DI_Release, which frees it (checked on tear-down).
    DI_Release();
    EXPECT_EQ(di_object, nullptr);
    EXPECT_EQ(joystick_present, 0);
}

INSTANTIATE_TEST_SUITE_P(EachStep, DiInitFailure, ::testing::ValuesIn(kFailures));

// Nothing is injected here: the foreground level makes the real acquire fail, with the same box as
// the injected keyboard Acquire rows.
TEST_F(DiInit, KeyboardCannotBeAcquiredWhileAnotherWindowHasTheFocus) {
    plat::headless::set_focus(false);
    EXPECT_EQ(DI_Init(nullptr), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{"XXX: DInput Fehler KB: Acquire()"});
}

TEST_F(DiInit, ReleaseTwiceReleasesEachObjectOnce) {
    plat::headless::config().input.controllers = 1;
    ASSERT_EQ(DI_Init(nullptr), 1);
    // The input object, keyboard, mouse and joystick.
    EXPECT_EQ(plat::headless::live_input_objects(), 4u);

    DI_Release();
    EXPECT_EQ(plat::headless::live_input_objects(), 0u);
    EXPECT_EQ(di_object, nullptr);
    EXPECT_EQ(di_keyboard, nullptr);
    EXPECT_EQ(di_mouse, nullptr);
    EXPECT_EQ(di_joystick, nullptr);
    EXPECT_EQ(joystick_present, 0);

    DI_Release();
    // The second release finds null pointers and makes no device call: nothing reaches a freed
    // object, and the Unacquire count stays at the 1 from the first release.
    EXPECT_EQ(plat::headless::stale_input_calls(), 0u);
    EXPECT_EQ(plat::headless::input_calls(InputTarget::Keyboard, InputCall::Unacquire), 1u);
}

TEST_F(DiInit, ReleaseWithoutInitDoesNothing) {
    DI_Release();
    // The pointers are still null, so not even the keyboard is unacquired.
    EXPECT_EQ(plat::headless::input_calls(InputTarget::Keyboard, InputCall::Unacquire), 0u);
    EXPECT_EQ(plat::headless::stale_input_calls(), 0u);
}

}  // namespace
