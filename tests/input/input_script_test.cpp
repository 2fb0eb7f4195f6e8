/*
 * Checks the path from script text to simulated input state, and the key table that turns names
 * into codes. Parsing turns text into frame-numbered lines; applying a frame number then writes
 * the inputs of the latest line at or before it into the shared headless held-input state, which
 * the tests read back. Bad text must yield a one-line message naming the source and line, and
 * leave no lines behind. The key-table tests need no script and check names, codes and scancodes
 * against each other.
 */
#include "platform/input/input_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/headless.h"
#include "platform/input/keys.h"

namespace {

using inp::InputScript;
using plat::headless::held_input;

class Script : public ::testing::Test {
protected:
    // The held-input state outlives a single test, so it is reset on both sides; a key left down
    // would otherwise leak into the next test.
    void SetUp() override { plat::headless::reset(); }
    void TearDown() override { plat::headless::reset(); }
};

TEST_F(Script, HoldsEachLinesInputsUntilTheNext) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(
        script.parse("# a comment\n"
                     "\n"
                     "1 TAB\r\n"
                     "  10 space RIGHT MOUSE_LEFT JOY_X=-1000 JOY_Y=+250 JOY_B1 JOY_B3  # fire\n"
                     "60\n"
                     "70 ESCAPE NUMPAD8 UP LCONTROL 1 0 MINUS F15 RCONTROL NUMPADENTER\n",
                     "test", &error))
        << error;
    // Six text lines give four entries: the comment and the blank line don't count, but the bare
    // "60" does, because it releases everything.
    EXPECT_EQ(script.lines(), 4u);

    // Presses a key behind the script's back, to show that applying a frame also clears inputs the
    // script never set.
    held_input().keys[inp::kKeySpace] = 0x80;
    script.apply(0);  // before the first line: nothing held
    EXPECT_EQ(held_input().keys[inp::kKeySpace], 0);

    script.apply(9);
    EXPECT_EQ(held_input().keys[inp::kKeyTab], 0x80);
    EXPECT_EQ(held_input().keys[inp::kKeySpace], 0);

    script.apply(59);
    // Bound once by reference, so the checks after the later apply calls see the updated state
    // through it.
    const auto& h = held_input();
    EXPECT_EQ(h.keys[inp::kKeyTab], 0);
    EXPECT_EQ(h.keys[inp::kKeySpace], 0x80);
    EXPECT_EQ(h.keys[inp::kKeyRight], 0x80);
    EXPECT_TRUE(h.mouse_left);
    EXPECT_FALSE(h.mouse_right);
    EXPECT_EQ(h.joy_x, -1000);
    EXPECT_EQ(h.joy_y, 250);
    EXPECT_FALSE(h.joy_buttons[0]);
    EXPECT_TRUE(h.joy_buttons[1]);
    EXPECT_TRUE(h.joy_buttons[3]);

    script.apply(60);
    int held = 0;
    for (uint8_t k : h.keys) held += k != 0;
    EXPECT_EQ(held, 0);
    EXPECT_EQ(h.joy_x, 0);
    EXPECT_FALSE(h.mouse_left);

    script.apply(1000);
    // These follow the order of the names on the last script line. Only the leading 70 is a frame
    // number; the later 1 and 0 are keys, with codes 0x02 and 0x0B.
    for (int code : {0x01, 0x48, 0xC8, 0x1D, 0x02, 0x0B, 0x0C, 0x66, 0x9D, 0x9C})
        EXPECT_EQ(h.keys[code], 0x80) << code;
    for (uint8_t k = 0x3B; k <= 0x3E; ++k) EXPECT_EQ(h.keys[k], 0);
}

struct BadScript {
    const char* text;
    const char* message;
};

class ScriptError : public Script, public ::testing::WithParamInterface<BadScript> {};

// Some cases have a valid first line, such as "5 TAB" before a second frame 5, so the zero count
// shows that a failed parse keeps nothing.
TEST_P(ScriptError, NamesTheLine) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.parse(GetParam().text, "in.txt", &error));
    EXPECT_EQ(error, GetParam().message);
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(script.lines(), 0u);
}

// Reported line numbers count comments and blank lines, hence 3 for the DIK_SPACE case. 4294967296
// is 2^32, one more than 32 unsigned bits can hold. Frames must strictly increase, and unprintable
// bytes appear as one question mark each.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptError,
    ::testing::Values(
        BadScript{"1 SPACE\n2 SPCE\n", "in.txt:2: unknown input name \"SPCE\""},
        BadScript{"# x\n\n1 DIK_SPACE\n", "in.txt:3: unknown input name \"DIK_SPACE\""},
        BadScript{"1 JOY_B4\n", "in.txt:1: unknown input name \"JOY_B4\""},
        BadScript{"1 \x01\xff\n", "in.txt:1: unknown input name \"??\""},
        BadScript{"SPACE\n", "in.txt:1: bad frame number \"SPACE\""},
        BadScript{"-1 SPACE\n", "in.txt:1: bad frame number \"-1\""},
        BadScript{"4294967296\n", "in.txt:1: bad frame number \"4294967296\""},
        BadScript{"5 TAB\n5 SPACE\n", "in.txt:2: frame 5 does not come after frame 5"},
        BadScript{"5 TAB\n\n3 SPACE\n", "in.txt:3: frame 3 does not come after frame 5"},
        BadScript{"1 JOY_X=1001\n",
                  "in.txt:1: bad value in \"JOY_X=1001\" (a whole number from -1000 to 1000)"},
        BadScript{"1 JOY_Y=abc\n",
                  "in.txt:1: bad value in \"JOY_Y=abc\" (a whole number from -1000 to 1000)"},
        BadScript{"1 JOY_Y=\n",
                  "in.txt:1: bad value in \"JOY_Y=\" (a whole number from -1000 to 1000)"},
        BadScript{"1 JOY_X=1 JOY_X=2\n", "in.txt:1: JOY_X given twice"}));

// The end of the message is the system's own text for a missing file, so the expected string
// depends on the platform's wording.
TEST_F(Script, LoadReportsAMissingFile) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(script.load("/nonexistent/dir/in.txt", &error));
    EXPECT_EQ(error,
              "/nonexistent/dir/in.txt: cannot open the input script: No such file or directory");
}

TEST_F(Script, FrameHookAppliesTheScript) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(script.parse("3 MOUSE_RIGHT\n", "s", &error));
    InputScript::frame_hook(2, &script);
    EXPECT_FALSE(held_input().mouse_right);
    InputScript::frame_hook(3, &script);
    EXPECT_TRUE(held_input().mouse_right);
}

// The scan codes of keys that are easy to mix up, by name and by the
// scancode (USB HID usage numbers) that the SDL2 backend and the page translate.
TEST(KeyTable, ExtendedKeysCarryTheHighBit) {
    // The high bit separates twins: NUMPAD8 is 0x48 and UP is 0x48 + 0x80 = 0xC8, while their USB
    // numbers, 96 and 82, are unrelated.
    struct Row {
        const char* name;
        int code;
        uint16_t usb;
    };
    // clang-format off
    const Row rows[] = {
        {"UP", 0xC8, 82},          {"NUMPAD8", 0x48, 96},     {"DOWN", 0xD0, 81},
        {"LEFT", 0xCB, 80},        {"RIGHT", 0xCD, 79},       {"INSERT", 0xD2, 73},
        {"DELETE", 0xD3, 76},      {"HOME", 0xC7, 74},        {"END", 0xCF, 77},
        {"PRIOR", 0xC9, 75},       {"NEXT", 0xD1, 78},        {"RCONTROL", 0x9D, 228},
        {"LCONTROL", 0x1D, 224},   {"RMENU", 0xB8, 230},      {"LMENU", 0x38, 226},
        {"NUMPADENTER", 0x9C, 88}, {"RETURN", 0x1C, 40},      {"DIVIDE", 0xB5, 84},
        {"SLASH", 0x35, 56},       {"Z", 0x2C, 29},           {"Y", 0x15, 28},
        {"F11", 0x57, 68},         {"F13", 0x64, 104},        {"1", 0x02, 30},
        {"0", 0x0B, 39},           {"SPACE", 0x39, 44},       {"OEM_102", 0x56, 100},
    };
    // clang-format on
    for (const Row& row : rows) {
        EXPECT_EQ(inp::key_code(row.name), row.code) << row.name;
        // Starts at -1, which matches no row, so a scancode absent from the table fails the check.
        int from_scancode = -1;
        for (const inp::KeyInfo& key : inp::key_table())
            if (key.scancode == row.usb) from_scancode = key.code;
        EXPECT_EQ(from_scancode, row.code) << row.name;
    }
    EXPECT_EQ(inp::key_code("NOSUCHKEY"), -1);
    EXPECT_EQ(inp::key_code(""), -1);
}

TEST(KeyTable, EveryNameAndScancodeIsUnambiguous) {
    const auto table = inp::key_table();
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(inp::key_code(table[i].name), table[i].code) << table[i].name;
        // Codes must not decrease, but neighbours may be equal, so two names can share one code.
        if (i > 0) {
            EXPECT_LE(table[i - 1].code, table[i].code) << table[i].name;
        }
        // Scancode 0 may occur repeatedly, so such entries are left out of the uniqueness check.
        if (table[i].scancode == 0) continue;
        for (size_t j = i + 1; j < table.size(); ++j) {
            EXPECT_NE(table[i].scancode, table[j].scancode) << table[i].name;
        }
    }
}

}  // namespace
