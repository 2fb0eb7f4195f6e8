// The object table: every ship, enemy, pickup and explosion is one record in
// a fixed table of 50 slots. Slot 0 is always the player's.
#pragma once

#include <cstdint>

#include "math/matrix.h"  // D3DVECTOR

constexpr int kObjektAnzahl = 50;

// Object kinds.
enum : int {
    kind_free = 0,
    player = 1,
    hunter = 2,
    drifter = 3,
    explosion = 4,
    boss = 5,
    medipack = 6,
    gunner = 7,
};

struct Objekt {
    int out_of_field;  // 1 when pos.z lies outside -15..15; such objects are not drawn
    int kind;
    float size_x;
    float size_z;
    int timer;  // frames since the last shot or animation step, capped at 100
    int health;
    int tex_row;
    int tex_col;
    D3DVECTOR pos;  // corner with the smallest x and z
    D3DVECTOR vel;  // this frame's displacement at speed factor 1; cleared after the move
    float speed;    // own speed along z, from the level file
};

extern Objekt Objekte[kObjektAnzahl];
extern int boss_slot;  // slot of the current level's boss, -1 when there is none

// Health values come from level files and may be anything an int holds;
// sums and differences stick at the ends of the range instead of wrapping.
int Gesundheit_begrenzt(int64_t wert);

// Start-up contents: the player in slot 0, one hunter in slot 1. Always
// returns 1.
int Objekte_initialisieren();

// Every slot back to its state at program start (all zero), no boss.
void Objekte_zuruecksetzen();

// Copies the record into the first free slot and sets size, texture row and
// column by kind. Returns 0 when the table is full.
int Objekt_erstellen(Objekt objekt);

// 1 when the slot's z lies below -15 or above 15.
int Objekt_ausserhalb(int slot);

// Turns the slot into an explosion in place.
void Objekt_explodieren(int slot);
