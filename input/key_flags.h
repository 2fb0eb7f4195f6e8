// The game's only view of input: 18 flags, rewritten once per frame.
#pragma once

#include <cstdint>

constexpr int kKeyFlagAnzahl = 18;
extern int32_t key_flags[kKeyFlagAnzahl];
