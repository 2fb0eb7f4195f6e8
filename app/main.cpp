// The game's entry: the command line (app/command_line.h), then WinMain.
// A replay is recorded into the file --record or else the environment
// variable STERNHATZ_RECORD names; when STERNHATZ_REPLAY names one, the game
// plays it back instead of reading the clock and the input.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/replay_state.h"
#include "app/winmain.h"
#include "platform/replay/replay.h"

namespace {

bool start_replay(const CommandLine& options, std::string* error) {
    if (!replay_play_from_environment(error)) return false;
    if (options.record.empty()) return replay_record_from_environment(error);
    if (plat::replay::active()) {
        *error = "--record and STERNHATZ_REPLAY do not go together";
        return false;
    }
    return replay_record(options.record.c_str(), error);
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine options;
    std::string error;
    switch (command_line_read(argc, argv, &options, &error)) {
        case CommandLineOutcome::kBad:
            std::fprintf(stderr, "sternhatz-2d: %s\n%s", error.c_str(), command_line_usage());
            return 2;
        case CommandLineOutcome::kHelp: std::fputs(command_line_usage(), stdout); return 0;
        case CommandLineOutcome::kVersion:
            std::printf("Sternhatz-2D %s\n%s", game_version(), game_licence());
            return 0;
        case CommandLineOutcome::kPlay: break;
    }
    plat::settings() = options.settings;
    if (!start_replay(options, &error)) {
        std::fprintf(stderr, "sternhatz-2d: %s\n", error.c_str());
        return 1;
    }
    return replay_end(WinMain(nullptr, nullptr, nullptr, 0));
}
