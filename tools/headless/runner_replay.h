// The runner's replays: --record FILE (or STERNHATZ_RECORD) writes one,
// --replay FILE plays one back with its checks.
#pragma once

#include <cstdint>
#include <string>

struct RunnerReplay {
    std::string record_file;  // --record, or STERNHATZ_RECORD
    std::string replay_file;  // --replay
};

// Before the run: reads the replay to play; *frames becomes its last frame.
bool runner_replay_load(const RunnerReplay& options, uint32_t* frames, std::string* error);

// The display mode the loaded replay's game was created with (0 x 0: none).
void runner_replay_mode(uint32_t* width, uint32_t* height);

// After the headless backends were reset: the adapter's one mode and the
// controllers as recorded, and no window close but the recording's own.
void runner_replay_setup(const RunnerReplay& options);

// In the game's directory, right before the game starts: checks the replay's
// game version and data files and starts the playback, or starts recording.
bool runner_replay_start(const RunnerReplay& options, std::string* error);
