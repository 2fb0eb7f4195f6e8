// The game's command line: what each accepted line sets, and that a bad one
// is refused with the argument named. The real game's answers (status, usage,
// nothing started) are checked in tests/desktop ("options").
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings.h"

namespace {

// Takes the list by value, so that adding the program name changes only this copy and the case
// tables can stay const.
CommandLineOutcome read(std::vector<const char*> args, CommandLine* out, std::string* error) {
    // The program name fills slot 0, so an empty list still gives a count of 1 and {"--display",
    // "0"} gives 3. Unlike the argv of main, the array has no null pointer after its last entry:
    // the reader must stop by the count, which matters for a line ending in "--scale".
    args.insert(args.begin(), "sternhatz");
    return command_line_read(static_cast<int>(args.size()), args.data(), out, error);
}

TEST(CommandLine, AcceptedLines) {
    using plat::ScaleChoice;
    // Each row states the whole result, not just what its line sets. Options not given must keep
    // their defaults: false, kUnset, -1 and "". A display of -1 means none was chosen, since 0 is
    // a valid number.
    struct Case {
        std::vector<const char*> args;
        CommandLineOutcome outcome;
        bool window;
        ScaleChoice scale;
        int display;
        const char* record;
    };
    const auto play = CommandLineOutcome::kPlay;
    const Case cases[] = {
        {{}, play, false, ScaleChoice::kUnset, -1, ""},
        {{"--window"}, play, true, ScaleChoice::kUnset, -1, ""},
        {{"--scale", "integer"}, play, false, ScaleChoice::kInteger, -1, ""},
        {{"--scale=smooth"}, play, false, ScaleChoice::kSmooth, -1, ""},
        {{"--display", "0"}, play, false, ScaleChoice::kUnset, 0, ""},
        {{"--display=9999"}, play, false, ScaleChoice::kUnset, 9999, ""},
        {{"--record", "a b.replay"}, play, false, ScaleChoice::kUnset, -1, "a b.replay"},
        {{"--record=--window"}, play, false, ScaleChoice::kUnset, -1, "--window"},
        // A value is taken as it is, even one that looks like an option.
        {{"--record", "--help"}, play, false, ScaleChoice::kUnset, -1, "--help"},
        // The last of a repeated option counts.
        {{"--scale", "smooth", "--window", "--scale", "integer", "--display", "2"},
         play,
         true,
         ScaleChoice::kInteger,
         2,
         ""},
        {{"--window", "--help"}, CommandLineOutcome::kHelp, true, ScaleChoice::kUnset, -1, ""},
        {{"--version", "--help"}, CommandLineOutcome::kHelp, false, ScaleChoice::kUnset, -1, ""},
        {{"--version"}, CommandLineOutcome::kVersion, false, ScaleChoice::kUnset, -1, ""},
    };
    for (const Case& c : cases) {
        std::string line;
        // For the failure message only. Arguments are joined without quotes, so "a b.replay" shows
        // up there like two arguments.
        for (const char* a : c.args) line += std::string(a) + " ";
        SCOPED_TRACE(line);
        // Fresh for each case, or a value set by an earlier line would pass for a default here.
        CommandLine options;
        std::string error;
        EXPECT_EQ(read(c.args, &options, &error), c.outcome);
        EXPECT_EQ(error, "");
        // The settings are compared for help and version lines too: "--window --help" must give
        // kHelp and still have window set.
        EXPECT_EQ(options.settings.window, c.window);
        EXPECT_EQ(options.settings.scale, c.scale);
        EXPECT_EQ(options.settings.display, c.display);
        EXPECT_EQ(options.record, c.record);
    }
}

TEST(CommandLine, BadLinesNameTheArgument) {
    const struct {
        std::vector<const char*> args;
        const char* error;
    } cases[] = {
        {{"--fullscreen"}, "unknown option '--fullscreen'"},
        {{"-w"}, "unexpected argument '-w'"},
        {{"level1.txt"}, "unexpected argument 'level1.txt'"},
        {{"--"}, "unknown option '--'"},
        {{"--scale"}, "missing value after '--scale'"},
        {{"--scale", "huge"}, "--scale takes integer or smooth, not 'huge'"},
        {{"--scale="}, "--scale takes integer or smooth, not ''"},
        {{"--display", "-1"}, "--display takes a display number (0, 1, ...), not '-1'"},
        {{"--display", "1x"}, "--display takes a display number (0, 1, ...), not '1x'"},
        {{"--display", "99999999999"},
         "--display takes a display number (0, 1, ...), not '99999999999'"},
        {{"--display", ""}, "--display takes a display number (0, 1, ...), not ''"},
        {{"--record"}, "missing value after '--record'"},
        {{"--record="}, "--record takes a file name, not ''"},
        {{"--window=1"}, "no value expected in '--window=1'"},
        {{"--help=me"}, "no value expected in '--help=me'"},
        // The first fault is named, even after --help.
        {{"--help", "--bogus", "--scale"}, "unknown option '--bogus'"},
    };
    // The struct has no name, hence auto. Only the outcome and the message are compared; what a
    // refused line leaves in options is not pinned down.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        CommandLine options;
        std::string error;
        EXPECT_EQ(read(c.args, &options, &error), CommandLineOutcome::kBad);
        // Compares the whole text, so a change of wording in the reader has to be made in this
        // table as well.
        EXPECT_EQ(error, c.error);
    }
}

// The values of the environment variables the options mirror, read by the
// same rules as the options; a value that is not understood is refused (the
// backends then say so on standard error and go on without it).
TEST(CommandLine, EnvironmentValues) {
    const struct {
        const char* text;
        int window;  // -1: refused
    } cases[] = {
        {"", 0}, {"0", 0}, {"1", 1}, {"4", -1}, {"abc", -1}, {" 1", -1}, {"01", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "'");
        bool window = false;
        EXPECT_EQ(plat::window_value(c.text, &window), c.window >= 0);
        if (c.window >= 0) {
            EXPECT_EQ(window, c.window == 1);
        }
    }
}

}  // namespace
