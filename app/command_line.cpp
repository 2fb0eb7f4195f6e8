/*
 * Turns the argument list into a CommandLine and one outcome, and supplies the fixed texts that go
 * with the outcomes. The reader makes a single pass: each argument is split into name and value,
 * checked against the known names, then stored in *out. The first bad argument ends the pass at
 * once, so *out may then be partly filled. Nothing is printed here; the caller acts on the
 * outcome.
 */
#include "app/command_line.h"

#include <cstring>

#ifndef STERNHATZ_VERSION
// Used only when the build does not define the version itself.
#define STERNHATZ_VERSION "0"
#endif

const char* game_version() { return STERNHATZ_VERSION; }

const char* game_licence() {
    return "Copyright (c) 2026-2027 The Sternhatz-2D developers\n"
           "Free software under the MIT licence: you may use, copy, change and pass it on.\n"
           "There is no warranty; see the licence (LICENSE) for the details.\n";
}

const char* command_line_usage() {
    return "Usage: sternhatz-2d [OPTION]...\n"
           "Sternhatz-2D, a top-down space shooter. Tab starts the game, Escape ends it.\n"
           "\n"
           "  --window          play in a 1024 x 768 window instead of full screen\n"
           "  --scale integer   scale by the largest whole multiple that fits\n"
           "  --scale smooth    filtered scaling (text stays legible when shrunk)\n"
           "  --display N       play on display N, counted from 0\n"
           "  --record FILE     record the game as a replay into FILE\n"
           "  --help            show this help and end\n"
           "  --version         show the game's version and end\n"
           "\n"
           "The options mirror the environment variables STERNHATZ_WINDOW=1,\n"
           "STERNHATZ_SCALE, STERNHATZ_DISPLAY and STERNHATZ_RECORD; an option wins\n"
           "over its variable. The game reads its files from the working directory and\n"
           "writes its log, Protokoll.txt, there.\n";
}

CommandLineOutcome command_line_read(int argc, const char* const* argv, CommandLine* out,
                                     std::string* error) {
    *out = CommandLine{};
    const auto bad = [error](const char* what, const char* argument) {
        *error = std::string(what) + " '" + argument + "'";
        return CommandLineOutcome::kBad;
    };
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        // A bare "--" gets past this test and is refused below as an unknown option.
        if (std::strncmp(argument, "--", 2) != 0) return bad("unexpected argument", argument);
        // --name=value or --name value
        const char* equals = std::strchr(argument, '=');
        // "--scale=smooth" gives the name "--scale"; without '=' the whole argument is the name.
        const std::string name =
            equals != nullptr ? std::string(argument, equals) : std::string(argument);
        const bool takes_value = name == "--scale" || name == "--display" || name == "--record";
        const bool known =
            takes_value || name == "--window" || name == "--help" || name == "--version";
        if (!known) return bad("unknown option", argument);
        const char* value = nullptr;
        if (takes_value) {
            if (equals != nullptr) {
                // Only the first '=' splits, so --record=a=b names the file "a=b".
                value = equals + 1;
            } else if (i + 1 < argc) {
                // Stepping i keeps the loop from reading the value as an option. The value is
                // taken whatever it looks like: "--record --help" records into a file called
                // "--help".
                value = argv[++i];
            } else {
                return bad("missing value after", argument);
            }
        } else if (equals != nullptr) {
            return bad("no value expected in", argument);
        }

        if (name == "--window") {
            out->settings.window = true;
        } else if (name == "--help") {
            out->help = true;
        } else if (name == "--version") {
            out->version = true;
        } else if (name == "--scale") {
            if (!plat::scale_value(value, &out->settings.scale))
                return bad("--scale takes integer or smooth, not", value);
        } else if (name == "--display") {
            if (!plat::display_value(value, &out->settings.display))
                return bad("--display takes a display number (0, 1, ...), not", value);
        } else if (*value == '\0') {
            return bad("--record takes a file name, not", value);
        } else {
            // Only --record reaches this branch, and its value is never null here. Given twice,
            // the last one wins.
            out->record = value;
        }
    }
    // Decided after the whole pass, so a bad argument after --help still yields kBad, and help
    // wins over version in either order.
    if (out->help) return CommandLineOutcome::kHelp;
    if (out->version) return CommandLineOutcome::kVersion;
    return CommandLineOutcome::kPlay;
}
