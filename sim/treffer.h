// What a shot hits and what the hit does.
#pragma once

#include <cstdint>

#include "sim/laserschuss.h"

// 1 when the shot hit an object (damage, explosion, particles and sound done).
int32_t Treffer_pruefen(const Laserschuss& schuss);
// The same, spawning its particles in a row (see Partikel_erzeugen_ab).
int32_t Treffer_pruefen(const Laserschuss& schuss, int32_t* partikel_start);

// The hit test of the shot pass. During the pass no hittable object moves and
// none becomes hittable, so the pass notes once which slots lie in which
// band of the field and tests each shot only against the slots in the bands
// of its two points. Finds the same target as Treffer_pruefen.
class Trefferraster {
public:
    // Notes the hittable objects; at the start of the pass.
    void aufbauen();
    // Treffer_pruefen for one shot of the pass.
    int32_t pruefen(const Laserschuss& schuss, int32_t* partikel_start);

    // Bands of 1 unit from x (and z) = -16 on; all beyond the outer bands
    // counts to them.
    static constexpr int kBaender = 32;
    static constexpr float kAnfang = -16.0f;

private:
    uint64_t trefferbar_ = 0;            // one bit per hittable slot
    uint64_t in_spalte_[kBaender] = {};  // slots whose box reaches into each band of x
    uint64_t in_zeile_[kBaender] = {};   // the same for z
};

// Test hook: while nonzero, the shot pass tests every slot in turn.
extern int32_t treffer_ohne_raster;
