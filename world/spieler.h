// The player's controls and weapons.
#pragma once

extern int raketen;      // rockets left
extern int weapon_mode;  // 1 single laser, 2 double laser, anything else no laser

// Once per frame: the movement keys set slot 0's velocity.
void Bewegungstasten();
// Once per frame, after the level-1 key: the laser and rocket keys fire.
void Feuertasten();

// Start-of-run values, for start-up and tests.
void Spieler_zuruecksetzen();
