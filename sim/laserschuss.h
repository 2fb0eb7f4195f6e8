// One shot's record: a laser bolt or a rocket. The shot list (sim/schuesse.h)
// owns them; the hit tests (sim/treffer.h) read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "math/matrix.h"  // D3DVECTOR
#include "sim/blockvorrat.h"

struct Laserschuss {
    int32_t kind;  // 0 laser, 1 rocket
    int32_t damage;
    int32_t age;    // starts at 20, +1 per move; retired above 100
    int32_t owner;  // slot of the shooter; 0 the player
    D3DVECTOR pos;
    D3DVECTOR dir;

    // Records come from a free list that grows as needed (see blockvorrat.h),
    // so firing in steady play costs no heap allocation.
    static void* operator new(size_t n) { return aus_vorrat<Laserschuss>(n); }
    static void* operator new(size_t n, const std::nothrow_t&) noexcept {
        return Blockvorrat<Laserschuss>::nehmen(n);
    }
    static void operator delete(void* p) noexcept { Blockvorrat<Laserschuss>::zurueckgeben(p); }
};
