// The runner's replays: --record FILE (or STERNHATZ_RECORD) writes one,
// --replay FILE plays one back with its checks.
#pragma once

#include <string>

struct RunnerReplay {
    std::string record_file;  // --record, or STERNHATZ_RECORD
    std::string replay_file;  // --replay
};

// Before the runner changes into the game's directory: reads the replay to
// play, and sets the headless adapter and controllers as recorded.
bool runner_replay_load(const RunnerReplay& options, std::string* error);

// In the game's directory, right before the game starts: checks the replay's
// game version and data files and starts the playback, or starts recording.
bool runner_replay_start(const RunnerReplay& options, std::string* error);
