// A busy game for the headless backend: Tab starts level 1, then the ship
// sweeps left and right (turning every 120 frames), firing lasers all the
// time and a rocket every 150 frames. Called from a frame hook.
#pragma once

#include <cstdint>

#include "platform/headless.h"

namespace testrun {

inline void hold_busy_play_keys(uint32_t frame) {
    constexpr uint8_t kSpace = 0x39, kReturn = 0x1C, kTab = 0x0F, kLeft = 0xCB, kRight = 0xCD;
    plat::headless::HeldInput& held = plat::headless::held_input();
    held = plat::headless::HeldInput{};
    if (frame == 1) held.keys[kTab] = 0x80;
    if (frame < 10) return;
    held.keys[kSpace] = 0x80;
    if (frame % 150 < 3) held.keys[kReturn] = 0x80;
    held.keys[(frame / 120) % 2 ? kLeft : kRight] = 0x80;
}

}  // namespace testrun
