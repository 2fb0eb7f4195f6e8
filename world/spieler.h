// The player's controls, and the movement and contact step of every object.
#pragma once

extern int raketen;      // rockets left
extern int weapon_mode;  // 1 single laser, 2 double laser, anything else no laser

// Once per frame: the movement keys set slot 0's velocity.
void Bewegungstasten();
// Once per frame, after the level-1 key: the laser and rocket keys fire.
void Feuertasten();

// Contact test, move by vel * speed_factor, field clamps, clear vel. Returns 0.
int Objekt_bewegen(int slot);
// 1 when the object ran into another and survived, 0 otherwise.
int Kontakt_pruefen(int slot, float dx, float dz, int skip);

// Start-of-run values, for start-up and tests.
void Spieler_zuruecksetzen();
