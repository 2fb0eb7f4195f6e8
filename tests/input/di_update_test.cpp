/*
 * Runs DI_Update on held input and checks the device globals, key_flags, log and boxes it leaves
 * behind. A test calls start() for DI_Init, then sets the held input and failures, then runs a
 * frame. The frame reads the keyboard, the mouse and, if present, the joystick, and the first
 * device that fails ends it with 0 and leaves key_flags as they were. A lost device gets one
 * re-acquire and one more read; other read errors fail at once.
 */
#include "input/di_update.h"

#include "input/key_flags.h"
#include "input_fixture.h"
#include "platform/input/keys.h"

namespace {

using plat::headless::InputCall;
using plat::headless::InputTarget;

class DiUpdate : public InputTest {
protected:
    // The controller count has to be set before DI_Init, which looks for a joystick just once.
    void start(uint32_t controllers) {
        plat::headless::config().input.controllers = controllers;
        ASSERT_EQ(DI_Init(nullptr), 1);
        // Remembers where the log of DI_Init ends, so update_log() can cut it off.
        init_log_ = log_text().size();
    }
    // What the frames wrote to the log after DI_Init.
    std::string update_log() { return log_text().substr(init_log_); }
    // Returns a reference, so tests can change single inputs or clear them all with held() = {}.
    static plat::headless::HeldInput& held() { return plat::headless::held_input(); }

private:
    // Stays 0 if start() is not called; update_log() then returns the whole log.
    size_t init_log_ = 0;
};

TEST_F(DiUpdate, ReadsEveryDeviceIntoTheFlags) {
    start(1);
    held().keys[inp::kKeyTab] = 0x80;
    held().mouse_right = true;
    held().joy_x = 31;
    held().joy_y = -1000;
    held().joy_buttons[0] = true;
    held().joy_buttons[3] = true;

    ASSERT_EQ(DI_Update(), 1);

    EXPECT_EQ(keyboard_state[inp::kKeyTab], 0x80);
    EXPECT_EQ(mouse_left, 0);
    EXPECT_EQ(mouse_right, 1);
    EXPECT_EQ(joystick_x, 31);
    EXPECT_EQ(joystick_y, -1000);
    EXPECT_EQ(joystick_buttons[0], 1);
    EXPECT_EQ(joystick_buttons[1], 0);
    EXPECT_EQ(joystick_buttons[3], 1);
    // Entry 17 comes from Tab and entry 6 from the X value of 31. Entry 0, which Space sets in
    // other tests, must come from another device here, since Space is not held.
    const int32_t expected[kKeyFlagAnzahl] = {1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < kKeyFlagAnzahl; ++i) EXPECT_EQ(key_flags[i], expected[i]) << "entry " << i;
    EXPECT_EQ(update_log(), "");
    EXPECT_TRUE(boxes().empty());
}

TEST_F(DiUpdate, WithoutJoystickOnlyKeyboardAndMouseAreRead) {
    start(0);
    // Without a joystick this value is neither overwritten nor used. If it were used, 777 would
    // set entry 6, as 250 does in a later test.
    joystick_x = 777;  // stale
    held().joy_x = -1000;
    held().keys[inp::kKeySpace] = 0x80;

    ASSERT_EQ(DI_Update(), 1);

    EXPECT_EQ(joystick_x, 777);
    EXPECT_EQ(key_flags[0], 1);
    EXPECT_EQ(key_flags[6], 0);
    EXPECT_EQ(key_flags[7], 0);
    EXPECT_EQ(plat::headless::input_calls(InputTarget::Keyboard, InputCall::GetState), 1u);
    EXPECT_EQ(plat::headless::input_calls(InputTarget::Mouse, InputCall::GetState), 1u);
}

TEST_F(DiUpdate, KeyboardThatLostItsAcquisitionIsAcquiredAgain) {
    start(0);
    // Skip 0 and times 1: the first read reports the loss, and the read after the re-acquire goes
    // through.
    fail(InputTarget::Keyboard, InputCall::GetState, inp::kErrInputLost, 0, 1);
    held().keys[inp::kKeyReturn] = 0x80;

    ASSERT_EQ(DI_Update(), 1);

    EXPECT_EQ(key_flags[1], 1);
    // One acquire from DI_Init and one after the loss.
    EXPECT_EQ(plat::headless::input_calls(InputTarget::Keyboard, InputCall::Acquire), 2u);
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(update_log(), "");
}

TEST_F(DiUpdate, JoystickThatNeedsNoPollingIsReadEveryFrame) {
    start(1);
    // kNoEffect from the poll counts as success, unlike kNoEffect from Acquire in DI_Init, so the
    // state must still be read.
    fail(InputTarget::Joystick, InputCall::Poll, inp::kNoEffect);
    held().joy_x = -500;
    ASSERT_EQ(DI_Update(), 1);
    EXPECT_EQ(joystick_x, -500);
    // A second, different value proves that the next frame reads again instead of keeping -500.
    held().joy_x = 250;
    ASSERT_EQ(DI_Update(), 1);
    EXPECT_EQ(joystick_x, 250);
    EXPECT_EQ(key_flags[6], 1);
}

// start() is not called, so the device pointers are null. The keyboard comes first and its read
// fails with an error other than a loss, so there is no re-acquire.
TEST_F(DiUpdate, WithoutDevicesFailsCleanly) {
    EXPECT_EQ(DI_Update(), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{"XXX: DInput Fehler KB: InvalidParam()"});
    EXPECT_EQ(update_log(), "DI_Update: Maus || Keyboard failed \n");
}

// Changes to the platform itself, as opposed to failures injected into single calls.
enum class Event { None, FocusAway, Unplug };

struct Failure {
    InputTarget target;
    InputCall call;
    inp::Result code;
    // Matching calls let through, counted from the moment fail() is called. Two entries for one
    // call count side by side: with kLost at skip 0 and kFail at skip 1, the first read reports
    // the loss and the second one fails.
    uint32_t skip;
    uint32_t times;
};

struct UpdateCase {
    const char* what;
    uint32_t controllers;
    Event event;
    std::vector<Failure> failures;
    // Filled for keyboard failures alone; a failing mouse or joystick writes to the log without a
    // box.
    std::vector<std::string> boxes;
    std::string log;
    // Whether the failing frame still gets to the mouse: false when the keyboard fails, true when
    // the mouse or the joystick does.
    bool mouse_read;
};

void PrintTo(const UpdateCase& c, std::ostream* os) { *os << c.what; }

class DiUpdateFailure : public DiUpdate, public ::testing::WithParamInterface<UpdateCase> {};

const inp::Result kLost = inp::kErrInputLost;
const inp::Result kFail = inp::kErrFail;
// Closing line shared by keyboard and mouse failures; kJoy is the one for the joystick. A line
// about the failed step may come before it.
const std::string kMausKb = "DI_Update: Maus || Keyboard failed \n";
const std::string kJoy = "DI_Update: Joy failed \n";
// clang-format off
const UpdateCase kUpdateFailures[] = {
    {"keyboard lost while another window has the focus", 0, Event::FocusAway, {},
     {"XXX: DInput Fehler KB: GetDState()"}, kMausKb, false},
    {"keyboard lost, second read fails", 0, Event::None,
     {{InputTarget::Keyboard, InputCall::GetState, kLost, 0, 1},
      {InputTarget::Keyboard, InputCall::GetState, kFail, 1, 1}},
     {"XXX: DInput Fehler KB: GetDState()"}, kMausKb, false},
    {"keyboard read fails otherwise", 0, Event::None,
     {{InputTarget::Keyboard, InputCall::GetState, inp::kErrNotAcquired, 0, 1}},
     {"XXX: DInput Fehler KB: InvalidParam()"}, kMausKb, false},
    {"mouse lost and not acquired again", 0, Event::None,
     {{InputTarget::Mouse, InputCall::GetState, kLost, 0, 1},
      {InputTarget::Mouse, InputCall::Acquire, inp::kErrOtherAppHasPrio, 0, 1}},
     {}, "DI_Init: Maus->Reacquiring failed \n" + kMausKb, true},
    {"mouse lost, second read fails", 0, Event::None,
     {{InputTarget::Mouse, InputCall::GetState, kLost, 0, 1},
      {InputTarget::Mouse, InputCall::GetState, kFail, 1, 1}},
     {}, "DI_Init: Maus->GetDevState failed \n" + kMausKb, true},
    {"mouse read fails otherwise", 0, Event::None,
     {{InputTarget::Mouse, InputCall::GetState, kFail, 0, 1}}, {}, kMausKb, true},
    {"joystick poll fails", 1, Event::None,
     {{InputTarget::Joystick, InputCall::Poll, kFail, 0, 1}}, {},
     "DI_Update: Joy->Polling failed \n" + kJoy, true},
    {"joystick lost and not acquired again", 1, Event::None,
     {{InputTarget::Joystick, InputCall::GetState, kLost, 0, 1},
      {InputTarget::Joystick, InputCall::Acquire, kFail, 0, 1}},
     {}, "DI_Update: Joy->Reacquiring failed \n" + kJoy, true},
    {"joystick lost, second read fails", 1, Event::None,
     {{InputTarget::Joystick, InputCall::GetState, kLost, 0, 1},
      {InputTarget::Joystick, InputCall::GetState, kFail, 1, 1}},
     {}, "DI_Update: Joy->GetDevState failed \n" + kJoy, true},
    {"joystick read fails otherwise", 1, Event::None,
     {{InputTarget::Joystick, InputCall::GetState, kFail, 0, 1}}, {}, kJoy, true},
    {"joystick unplugged", 1, Event::Unplug, {}, {}, "DI_Update: Joy->Polling failed \n" + kJoy,
     true},
};
// clang-format on

TEST_P(DiUpdateFailure, FailsAndKeepsTheFlags) {
    const UpdateCase& c = GetParam();
    start(c.controllers);
    // The good frame sets entry 0 through Space. The failing frame holds Tab instead, so entry 0
    // still at 1 and entry 17 still at 0 show that the flags were not rebuilt.
    held().keys[inp::kKeySpace] = 0x80;
    ASSERT_EQ(DI_Update(), 1);
    // Taken after the good frame, which has already read the mouse once.
    const uint32_t mouse_reads =
        plat::headless::input_calls(InputTarget::Mouse, InputCall::GetState);

    // This frame the player holds something else, but the read fails.
    held() = {};
    held().keys[inp::kKeyTab] = 0x80;
    // Queued after the good frame, so that frame does not use up the skip and times counts.
    for (const Failure& f : c.failures) fail(f.target, f.call, f.code, f.skip, f.times);
    // The keyboard read then reports a loss and the re-acquire is refused, which ends in the
    // GetDState() box.
    if (c.event == Event::FocusAway) plat::headless::set_focus(false);
    // The joystick was already created by DI_Init, so the unplugging shows up as a failed poll
    // rather than as an absent joystick.
    if (c.event == Event::Unplug) plat::headless::config().input.controllers = 0;

    EXPECT_EQ(DI_Update(), 0);

    EXPECT_EQ(boxes(), c.boxes);
    EXPECT_EQ(update_log(), c.log);
    EXPECT_EQ(key_flags[0], 1);
    EXPECT_EQ(key_flags[17], 0);
    // Compared with > because a lost mouse that is acquired again is read twice in one frame.
    EXPECT_EQ(plat::headless::input_calls(InputTarget::Mouse, InputCall::GetState) > mouse_reads,
              c.mouse_read);
}

INSTANTIATE_TEST_SUITE_P(Paths, DiUpdateFailure, ::testing::ValuesIn(kUpdateFailures));

}  // namespace
