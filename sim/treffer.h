// What a shot hits and what the hit does.
#pragma once

#include <cstdint>

#include "sim/schuesse.h"

// 1 when the shot hit an object (damage, explosion, particles and sound done).
int32_t Treffer_pruefen(const Laserschuss& schuss);
// The same within the shot pass, whose particles are spawned in one row
// (see Partikel_erzeugen_ab).
int32_t Treffer_pruefen(const Laserschuss& schuss, int32_t* partikel_start);
