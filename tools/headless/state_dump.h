// The headless runner's text dump of the game state.
#pragma once

#include <cstdint>
#include <cstdio>

void write_state(std::FILE* out, uint32_t frame);
