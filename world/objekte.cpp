#include "world/objekte.h"

#include <climits>

#include "base/log.h"
#include "d3d/szene.h"

Objekt Objekte[kObjektAnzahl];
int boss_slot = -1;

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

int Objekt_erstellen(Objekt objekt) {
    int slot = 0;
    while (slot < kObjektAnzahl && Objekte[slot].kind != kind_free) ++slot;
    if (slot == kObjektAnzahl) return 0;

    Objekt& o = Objekte[slot];
    o = objekt;
    switch (o.kind) {
        case player:
            o.size_x = 1;
            o.size_z = 1;
            o.tex_row = kZeileSpieler;
            break;
        case hunter:
            o.size_x = 1;
            o.size_z = 1;
            o.tex_row = kZeileHunter;
            break;
        case drifter:
            o.size_x = 1;
            o.size_z = 1;
            o.tex_row = kZeileDrifter;
            break;
        case explosion:
            o.size_x = 1;
            o.size_z = 1;
            o.tex_row = kZeileExplosion;
            break;
        case boss:
            o.size_x = 6;
            o.size_z = 4;
            o.tex_row = kZeileBoss;
            boss_slot = slot;
            break;
        case medipack:
            o.size_x = 1;
            o.size_z = 1;
            o.tex_row = kZeileMedipack;
            break;
        case gunner:
            o.size_x = 1;
            o.size_z = 1;
            o.tex_row = kZeileGunner;
            break;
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

int Objekt_ausserhalb(int slot) {
    const float z = Objekte[slot].pos.z;
    return (z < -15.0f || z > 15.0f) ? 1 : 0;
}

void Objekt_explodieren(int slot) {
    Objekt& o = Objekte[slot];
    o.kind = explosion;
    o.health = 1;
    o.vel = {0, 0, 0};
    o.tex_row = kZeileExplosion;
    o.tex_col = 0;
    o.timer = 0;
}
