/*
 * Keeps the game's objects in one fixed array, where kind alone tells whether a slot is in use.
 * Creation takes the lowest free slot and overrides the record's size and texture row for the
 * known kinds. An explosion changes the kind in place, so the slot number stays valid. Creating a
 * boss also sets boss_slot, which the full reset puts back to -1.
 */
#include "world/objekte.h"

#include <climits>

#include "base/log.h"
#include "world/bildzeilen.h"

Objekt Objekte[kObjektAnzahl];
int boss_slot = -1;

// The caller must form the sum in 64 bits, since an int addition would overflow before this check.
// INT_MAX + 10 comes back as INT_MAX.
int Gesundheit_begrenzt(int64_t wert) {
    if (wert > INT_MAX) return INT_MAX;
    if (wert < INT_MIN) return INT_MIN;
    return static_cast<int>(wert);
}

int Objekte_initialisieren() {
    for (Objekt& o : Objekte) {
        o.kind = kind_free;
        o.pos = {0, 0, 0};
        o.vel = {0, 0, 0};
        o.size_x = 1.0f;
        o.size_z = 1.0f;
        o.speed = 0;
        o.health = 10;
        o.tex_row = 0;
        o.tex_col = 0;
    }
    Objekte[0].kind = player;
    Objekte[0].health = 100;

    // The hunter that waits before the first level keeps texture row 0.
    Objekte[1].kind = hunter;
    Objekte[1].pos = {-2, 0, -10};

    return 1;
}

void Objekte_zuruecksetzen() {
    for (Objekt& o : Objekte) o = Objekt{};
    boss_slot = -1;
}

namespace {

// The size on the ground and the texture row a kind of object always has.
void Gestalt_setzen(Objekt& o, float size_x, float size_z, int tex_row) {
    o.size_x = size_x;
    o.size_z = size_z;
    o.tex_row = tex_row;
}

}  // namespace

int Objekt_erstellen(Objekt objekt) {
    // The bound is tested before the kind, so a full table stops at slot 50 without reading it.
    int slot = 0;
    while (slot < kObjektAnzahl && Objekte[slot].kind != kind_free) ++slot;
    if (slot == kObjektAnzahl) return 0;

    Objekt& o = Objekte[slot];
    o = objekt;
    switch (o.kind) {
        case player: Gestalt_setzen(o, 1, 1, kZeileSpieler); break;
        case hunter: Gestalt_setzen(o, 1, 1, kZeileHunter); break;
        case drifter: Gestalt_setzen(o, 1, 1, kZeileDrifter); break;
        case explosion: Gestalt_setzen(o, 1, 1, kZeileExplosion); break;
        case boss:
            Gestalt_setzen(o, 6, 4, kZeileBoss);
            boss_slot = slot;
            break;
        case medipack: Gestalt_setzen(o, 1, 1, kZeileMedipack); break;
        case gunner: Gestalt_setzen(o, 1, 1, kZeileGunner); break;
        default: break;  // other kinds keep the size and row they carry
    }
    o.tex_col = 0;

    log_printf("-------------------------------\n");
    log_printf("Objekt erstellt\n");
    log_printf("%d:%f,%f,%f\n", o.kind, o.pos.x, o.pos.y, o.pos.z);
    log_printf("%d:%f,%f,%f\n", o.health, o.vel.x, o.vel.y, o.vel.z);
    log_printf("-------------------------------\n");
    return 1;
}

// Exactly -15 and 15 still count as inside.
int Objekt_ausserhalb(int slot) {
    const float z = Objekte[slot].pos.z;
    return (z < -15.0f || z > 15.0f) ? 1 : 0;
}

// Position and size stay, so an exploding boss still covers 6 by 4, and boss_slot keeps its value.
void Objekt_explodieren(int slot) {
    Objekt& o = Objekte[slot];
    o.kind = explosion;
    o.health = 1;
    o.vel = {0, 0, 0};
    o.tex_row = kZeileExplosion;
    o.tex_col = 0;
    o.timer = 0;
}
