// One shot's record: a laser bolt or a rocket. The shot list (sim/schuesse.h)
// owns them; the hit tests (sim/treffer.h) read them.
#pragma once

#include <cstdint>

#include "math/matrix.h"  // D3DVECTOR

struct Laserschuss {
    int32_t kind;    // 0 laser, 1 rocket
    int32_t damage;
    int32_t age;     // starts at 20, +1 per move; retired above 100
    int32_t owner;   // slot of the shooter; 0 the player
    D3DVECTOR pos;
    D3DVECTOR dir;
};
