/*
 * Keeps short-lived particles in a fixed table whose active flag marks the slots in use. Spawning
 * takes the first free slot from a start index on, and gives up when none is left.
 * Partikel_bewegen then advances each live one by speed_factor and frees its slot once age passes
 * lifetime.
 */
#include "sim/partikel.h"

#include "base/frame_state.h"

Partikel Partikelfeld[kPartikelAnzahl];

void Partikel_zuruecksetzen() {
    for (Partikel& p : Partikelfeld) p = Partikel{};
}

int32_t Partikel_erzeugen_ab(int32_t* start, D3DVECTOR pos, D3DVECTOR vel, int32_t lifetime) {
    int32_t i = *start < 0 ? 0 : *start;
    while (i < kPartikelAnzahl && Partikelfeld[i].active != 0) ++i;
    if (i == kPartikelAnzahl) {
        *start = kPartikelAnzahl;
        return 0;
    }
    // Every field is set, since a freed slot still holds the old particle's values.
    Partikel& p = Partikelfeld[i];
    p.active = 1;
    p.pos = pos;
    p.vel = vel;
    p.scale = {0.25f, 0.25f, 0.25f};
    p.lifetime = lifetime;
    p.fade = 1.0f;
    p.age = 0;
    *start = i + 1;
    return 1;
}

int32_t Partikel_erzeugen(D3DVECTOR pos, D3DVECTOR vel, int32_t lifetime) {
    int32_t start = 0;
    return Partikel_erzeugen_ab(&start, pos, vel, lifetime);
}

int32_t Partikel_bewegen() {
    const float f = speed_factor;
    for (Partikel& p : Partikelfeld) {
        if (p.active != 1) continue;
        p.pos.x += p.vel.x * f;
        p.pos.y += p.vel.y * f;
        p.pos.z += p.vel.z * f;
        p.age += f;
        const float lifetime = static_cast<float>(p.lifetime);
        if (p.age > lifetime) p.active = 0;
        p.fade = 1 - p.age / lifetime;
    }
    return 1;
}
