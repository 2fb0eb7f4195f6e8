// Level files "level1.txt" to "level3.txt": the objects a level starts with
// and the player's weapons.
#pragma once

extern int level_nr;          // -1 until the level-1 key is pressed
extern char level_name[256];  // name of the level file last loaded completely; "NULL" at start

// Empties the table and the shots, then places the file's objects. Returns 0
// when the file cannot be opened (nothing changes), else 1.
int Level_laden(const char* file_name);

// Once per frame, after the movement keys: Tab loads "level1.txt".
void Level1_Taste();
// Once per frame, after the fire keys: loads the next level when the boss is gone.
void Level_wechseln();

// Start-of-run values, for start-up and tests.
void Level_zuruecksetzen();
