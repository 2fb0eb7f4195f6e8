// The game's command line. Every option mirrors an environment variable, and
// a game started without options behaves as it always has:
//   --window          STERNHATZ_WINDOW=1
//   --scale MODE      STERNHATZ_SCALE=MODE (integer or smooth)
//   --display N       STERNHATZ_DISPLAY=N
//   --record FILE     STERNHATZ_RECORD=FILE
// Values follow as the next argument or after '=' (--scale=smooth).
#pragma once

#include <string>

#include "platform/settings.h"

struct CommandLine {
    plat::Settings settings;  // what the backends read
    std::string record;       // empty: the environment decides
    bool help = false;
    bool version = false;
};

enum class CommandLineOutcome { kPlay, kHelp, kVersion, kBad };

// Reads argv[1..argc-1]. kBad comes with one line in *error that names the
// argument at fault; the game then prints it and the usage on standard error
// and ends with status 2 before anything starts.
CommandLineOutcome command_line_read(int argc, const char* const* argv, CommandLine* out,
                                     std::string* error);

// The usage text, ending in a newline.
const char* command_line_usage();

// The game's version, from the build (CMake's project version).
const char* game_version();

// The copyright and licence lines --version shows, ending in a newline.
const char* game_licence();
