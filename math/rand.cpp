/*
 * Steps one shared 32-bit state; from state 1 the first draw is 41.
 */
#include "math/rand.h"

namespace rng {
namespace {
uint32_t g_state = 1;
}

int rand() {
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

void reset() { g_state = 1; }

uint32_t state() { return g_state; }

}  // namespace rng
