// The game's one random generator. Every random choice (the star field,
// rocket trails, destruction bursts) draws from it, and it is never seeded, so
// every run draws the same sequence.
#pragma once

#include <cstdint>

namespace rng {

// state = state * 214013 + 2531011 (mod 2^32); the result is bits 16 to 30
// of the new state, 0 to 32767.
int rand();

// Back to the start-of-run state (1). Used by tests.
void reset();

uint32_t state();

}  // namespace rng
