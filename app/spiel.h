// Start-up and shut-down of the whole game.
#pragma once

// Every piece of game state back to its state at program start: input and
// sound released and cleared, the object table, shots and particles empty,
// no level, the start weapons, the frame state and the random generator.
// The log and the window are left alone. Start-up runs it first, so a second
// game in the same process starts as the first did.
void Spiel_zuruecksetzen();

// Resets the game, opens "Protokoll.txt" and brings up Direct3D, input,
// sound, the scene, the particle quad and the object table, in that order.
// On the first failing step: one log line, quit_flag 1, result 0.
int Spiel_Init(void* instance);

// Writes the last log line, closes the log and releases Direct3D, sound and
// input. Always 1.
int Spiel_Deinit();

// What of the shut-down still works when the game cannot go on at all (its
// display is gone): the sound stops first, then line and the shut-down line
// end the log.
void Spiel_Abbruch(const char* line);

// The frame's game steps before anything is drawn: the movement keys, the
// level-1 key, the fire keys, the level switch, the object step and the
// particle step.
void Spielschritt();
