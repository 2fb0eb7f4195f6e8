/*
 * Feeds set-up input state to Key_Flags_setzen and checks which entries of key_flags come out as
 * 1. Each table row fills the global keyboard, joystick and mouse state, runs the function once
 * and compares the set of raised flags with the expected one. Input_reset runs before and after
 * each test because those globals outlive it. A separate test settles which bit of a keyboard byte
 * counts.
 */
#include "input/key_flags.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <vector>

#include "input/di_init.h"
#include "platform/input/keys.h"

namespace {

// The rows use designated initialisers, which must follow the order of declaration, so moving a
// field here means reordering the rows. Fields a row leaves out keep the defaults: nothing held,
// no joystick.
struct Case {
    const char* what;
    std::vector<uint8_t> keys = {};  // held scan codes
    int32_t present = 0;
    int32_t x = 0;
    int32_t y = 0;
    std::vector<int> buttons = {};  // joystick buttons held
    bool mouse_l = false;
    bool mouse_r = false;
    std::set<int> expected;  // key_flags entries that are 1
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Failures then print the row's description.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class KeyFlagRule : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { Input_reset(); }
    void TearDown() override { Input_reset(); }
};

TEST_P(KeyFlagRule, SetsExactlyTheFlagsOfItsInputs) {
    const Case& c = GetParam();
    for (uint8_t key : c.keys) keyboard_state[key] = 0x80;
    // The axes and buttons are written even when present is 0, which lets the last row hold stale
    // values without a joystick.
    joystick_present = c.present;
    joystick_x = c.x;
    joystick_y = c.y;
    for (int b : c.buttons) joystick_buttons[b] = 1;
    mouse_left = c.mouse_l;
    mouse_right = c.mouse_r;
    // Every entry is written: nothing survives from the previous frame.
    for (int32_t& flag : key_flags) flag = 1;

    Key_Flags_setzen();

    std::set<int> set;
    for (int i = 0; i < kKeyFlagAnzahl; ++i) {
        // Checked apart from the set: a value such as 2 would otherwise be left out below and pass
        // for a released flag.
        EXPECT_TRUE(key_flags[i] == 0 || key_flags[i] == 1) << "entry " << i;
        if (key_flags[i] == 1) set.insert(i);
    }
    // Comparing whole sets catches extra flags as well as missing ones. For example, x = 31 gives
    // {6}, and button 1 moves that to {10}; with the right arrow key held too, the result is {6,
    // 10}, as the key is not shifted.
    EXPECT_EQ(set, c.expected) << c.what;
}

using namespace inp;

// clang-format off
const Case kCases[] = {
    {.what = "all released", .expected = {}},
    {.what = "every key of the table",
     .keys = {kKeySpace, kKeyReturn, kKeyEscape, kKeyDown, kKeyUp, kKeyRight, kKeyLeft, kKeyA,
              kKeyZ, kKeyW, kKeyQ, kKeyBack, kKeyF1, kKeyF3, kKeyF2, kKeyF4, kKeyTab},
     .mouse_l = true,
     .expected = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}},
    {.what = "F3 is entry 14, F2 entry 15", .keys = {kKeyF3}, .expected = {14}},
    {.what = "F2 alone", .keys = {kKeyF2}, .expected = {15}},
    {.what = "Z scan code 0x2C", .keys = {kKeyZ}, .expected = {9}},
    {.what = "scan code 0x15 (Z on German keyboards) sets nothing", .keys = {kKeyY}, .expected = {}},
    {.what = "keypad 8 is not arrow up", .keys = {kKeyNumpad8}, .expected = {}},
    {.what = "up and down together", .keys = {kKeyUp, kKeyDown}, .expected = {4, 5}},
    {.what = "left and right together", .keys = {kKeyLeft, kKeyRight}, .expected = {6, 7}},
    {.what = "right mouse button quits", .mouse_r = true, .expected = {3}},
    {.what = "left mouse button", .mouse_l = true, .expected = {2}},
    {.what = "joystick x 31", .present = 1, .x = 31, .expected = {6}},
    {.what = "joystick x 31 with button 1", .present = 1, .x = 31, .buttons = {1}, .expected = {10}},
    {.what = "joystick x 30 is centred", .present = 1, .x = 30, .expected = {}},
    {.what = "joystick x -31", .present = 1, .x = -31, .expected = {7}},
    {.what = "joystick x -31 with button 1", .present = 1, .x = -31, .buttons = {1}, .expected = {11}},
    {.what = "joystick x -30 is centred", .present = 1, .x = -30, .buttons = {1}, .expected = {}},
    {.what = "joystick y -31", .present = 1, .y = -31, .expected = {5}},
    {.what = "joystick y -31 with button 1: no shift", .present = 1, .y = -31, .buttons = {1},
     .expected = {5}},
    {.what = "joystick y 31", .present = 1, .y = 31, .expected = {4}},
    {.what = "joystick y 30 is centred", .present = 1, .y = 30, .expected = {}},
    {.what = "button 0 fires", .present = 1, .buttons = {0}, .expected = {0}},
    {.what = "buttons 2 and 3 set nothing", .present = 1, .buttons = {2, 3}, .expected = {}},
    {.what = "arrow right and shifted joystick right", .keys = {kKeyRight}, .present = 1, .x = 500,
     .buttons = {1}, .expected = {6, 10}},
    {.what = "no joystick present: stale values count for nothing", .present = 0, .x = 1000,
     .y = -1000, .buttons = {0, 1, 2, 3}, .expected = {}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cases, KeyFlagRule, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may not contain spaces, so the index is used instead of
                             // the description. Inserting a row renumbers the ones after it.
                             return "case" + std::to_string(info.index);
                         });

TEST(KeyFlagRuleBits, OnlyBit7MeansDown) {
    Input_reset();
    // 0x7F has every bit but bit 7 and counts as up; 0x81 has bit 7 and one more, and must still
    // give exactly 1.
    keyboard_state[kKeySpace] = 0x7F;
    keyboard_state[kKeyTab] = 0x81;
    Key_Flags_setzen();
    EXPECT_EQ(key_flags[0], 0);
    EXPECT_EQ(key_flags[17], 1);
    // There is no fixture here, so the test resets the globals itself. An ASSERT above would
    // return early and skip this.
    Input_reset();
}

}  // namespace
