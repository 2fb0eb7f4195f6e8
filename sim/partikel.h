// Particles of explosions and rocket exhausts: a fixed table of 600.
#pragma once

#include <cstdint>

#include "math/matrix.h"  // D3DVECTOR

constexpr int kPartikelAnzahl = 600;

struct Partikel {
    int32_t active;
    float age;
    int32_t lifetime;
    float fade;  // opacity, 1 at spawn, 1 - age / lifetime after each update
    D3DVECTOR scale;
    D3DVECTOR pos;
    D3DVECTOR vel;
};

extern Partikel Partikelfeld[kPartikelAnzahl];

// Every slot back to its state at program start (all zero).
void Partikel_zuruecksetzen();

// 1 when placed, 0 when all 600 slots are live.
int32_t Partikel_erzeugen(D3DVECTOR pos, D3DVECTOR vel, int32_t lifetime);
// The same for particles spawned in a row: the scan begins at *start, which
// is then left just after the slot taken (or at 600). It takes the same slot
// as Partikel_erzeugen as long as no particle is freed during the row; start
// a row with *start = 0.
int32_t Partikel_erzeugen_ab(int32_t* start, D3DVECTOR pos, D3DVECTOR vel, int32_t lifetime);
// Moves, ages and fades every live particle. Always 1.
int32_t Partikel_bewegen();
