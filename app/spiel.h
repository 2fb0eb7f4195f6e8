// Start-up and shut-down of the whole game.
#pragma once

// Opens "Protokoll.txt" and brings up Direct3D, input, sound, the scene, the
// particle quad and the object table, in that order. On the first failing
// step: one log line, quit_flag 1, result 0.
int Spiel_Init(void* instance);

// Writes the last log line, closes the log and releases Direct3D, sound and
// input. Always 1.
int Spiel_Deinit();

// The frame's game steps before anything is drawn: the movement keys, the
// level-1 key, the fire keys, the level switch, the object step and the
// particle step.
void Spielschritt();
