// The runner's command line: its options, its exit statuses and the help
// that lists both. Reading it never ends the process: a bad command line
// comes back as one message, which the runner prints before it ends with
// kExitUsage.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/gfx/gfx.h"
#include "tools/headless/runner_replay.h"
#include "tools/headless/runner_video.h"

// The runner's exit statuses; docs/headless-runner.md lists them.
enum ExitStatus : int {
    kExitOk = 0,            // the game ran to its end and every output was written
    kExitGameFailed = 1,    // the game did not start, or a frame failed
    kExitUsage = 2,         // bad command line or input script: nothing was run
    kExitOutputFailed = 3,  // an output could not be written, or its frame never came
    kExitDesync = 4,        // a replay's playback departed from its recording
    kExitCutShort = 5,      // a cut-short replay played in step up to its last check
};

struct Options {
    std::string dir;
    uint32_t frames = 100;
    uint32_t tick_ms = 20;
    std::string input_file;
    bool joystick = false;
    std::vector<gfx::DisplayMode> modes;
    std::multimap<uint32_t, std::string> states;
    std::multimap<uint32_t, std::string> screenshots;
    std::string audio_out;
    RunnerReplay replay;
    VideoOptions video;
    std::string replay_conflict;  // an option a replay's own frames and input contradict
    bool help = false;
};

// Reads argv[1..argc-1] into *options. A value follows its option as the
// next argument or after '=' (--frames=5). False with one line in *error
// that names what is wrong. record_from_environment: STERNHATZ_RECORD when
// neither --record nor --replay was given.
bool parse_options(int argc, const char* const* argv, const char* record_from_environment,
                   Options* options, std::string* error);

void print_usage(std::FILE* out);
