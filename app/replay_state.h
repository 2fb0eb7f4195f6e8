// Replays of this game: the version and data files a recording names, the
// state check it carries every few frames, and recording or playing back on
// request.
#pragma once

#include <string>
#include <vector>

#include "platform/replay/replay.h"

// The game's version as a replay names it.
const char* replay_game_version();

// The files the game reads from its working directory (a format-1 replay
// names each in its header).
std::vector<std::string> replay_data_files();

// The state check: the frame loop's values, the player's values, the random
// generator, the sound starts, and one checksum each for the shots, the
// particles, the star field and every slot of the object table in use.
void replay_state_check(std::string* words);

// Whether every check of a recording holds the words replay_state_check
// writes, in its order and forms: false with *error naming the first damaged
// word. A damaged check is a damaged file, not a desync.
bool replay_checks_valid(const plat::replay::Replay& replay, std::string* error);

// Records the game from now on into path. False with *error when the file
// cannot be written.
bool replay_record(const char* path, std::string* error);

// Records when the environment variable STERNHATZ_RECORD names a file; true
// when it is not set.
bool replay_record_from_environment(std::string* error);

// Ends a recording the game cannot finish (it is dying): it keeps what was
// written and plays as a cut-short replay.
void replay_abandon(const char* why);

// Plays the replay the environment variable STERNHATZ_REPLAY names: the
// clock, the input and the window messages come from it, and a departure ends
// the game with "desync at frame N: ..." on standard error. True when it is
// not set; false with *error when the file cannot be read, names another
// version or other data files, or STERNHATZ_RECORD is set as well.
bool replay_play_from_environment(std::string* error);

// Ends a recording or a playback; result is the game's exit status, returned as it is
// unless the recording could not be written, which is then reported on
// standard error with a nonzero status.
int replay_end(int result);
