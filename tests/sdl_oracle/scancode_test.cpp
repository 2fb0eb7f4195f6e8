// The key table's scancodes are SDL2's own numbers, which the SDL2 backend
// uses as they come: keys from each part of SDL2's numbering.
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include "platform/input/keys.h"

namespace {

TEST(KeyTableAgainstSdl, ScancodesAreSdlsNumbers) {
    const struct {
        const char* name;
        SDL_Scancode sdl;
    } rows[] = {
        {"A", SDL_SCANCODE_A},
        {"ESCAPE", SDL_SCANCODE_ESCAPE},
        {"F12", SDL_SCANCODE_F12},
        {"NUMPADENTER", SDL_SCANCODE_KP_ENTER},
        {"RMENU", SDL_SCANCODE_RALT},
        {"MUTE", SDL_SCANCODE_AUDIOMUTE},  // the second scancode of the same key
        {"NEXTTRACK", SDL_SCANCODE_AUDIONEXT},
        {"WEBBACK", SDL_SCANCODE_AC_BACK},
        {"SLEEP", SDL_SCANCODE_SLEEP},
    };
    for (const auto& row : rows) {
        int code = -1;
        for (const inp::KeyInfo& key : inp::key_table())
            if (key.scancode == uint16_t(row.sdl)) code = key.code;
        EXPECT_EQ(code, inp::key_code(row.name)) << row.name;
    }
    for (const inp::KeyInfo& key : inp::key_table())
        EXPECT_LT(key.scancode, SDL_NUM_SCANCODES) << key.name;
}

}  // namespace
