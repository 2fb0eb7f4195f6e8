// The headless runner's own contract: its help, the command lines it refuses,
// the outputs it writes, and an exit status that tells success from every
// failure it notices. Each run is a separate process with a time limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "support/headless_run.h"

namespace {

using testrun::run;
using testrun::ScratchDir;
using testrun::state_value;

constexpr int kUsage = 2;

bool on_disk(const std::filesystem::path& p) { return std::filesystem::exists(p); }

TEST(Runner, HelpGoesToStandardOutputAndRunsNothing) {
    ScratchDir dir;
    const auto result = run(dir, "--help", 60);
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    EXPECT_EQ(result.stderr_text, "");
    EXPECT_EQ(result.stdout_text.rfind("usage: sternhatz-headless", 0), 0u) << result.stdout_text;
    for (const char* option :
         {"--dir DIR", "--frames N", "--tick-ms MS", "--input FILE", "--joystick", "--modes",
          "--state N:FILE", "--screenshot N:FILE", "--audio-out FILE", "--help", "exit status"})
        EXPECT_NE(result.stdout_text.find(option), std::string::npos) << option;
    EXPECT_FALSE(on_disk(dir / "Protokoll.txt"));
}

TEST(Runner, RefusesWhatCanNeverBeDoneBeforeRunning) {
    ScratchDir dir;
    const std::string out = (dir / "out.txt").string();
    const std::string missing = (dir / "no/such/folder/out.txt").string();
    const std::string cases[] = {
        "--frames 0",                   // would never end
        "--frames 5 --state 0:" + out,  // frames count from 1
        "--frames 5 --screenshot 0:" + out,
        "--frames 7 --state 8:" + out,  // after the window has closed
        "--frames 7 --screenshot 9:" + out,
        "--frames 5 --state 2:" + missing,  // no folder to write into
        "--frames 5 --screenshot 2:" + missing,
        "--frames 5 --audio-out " + missing,
        "--frames 5 --state 2:" + dir.path().string(),  // a folder in the file's place
        "--frames 5 --audio-out " + dir.path().string(),
        "--frames 5 --dir " + missing,
        "--frames 5 --tick-ms 1000000000",  // more than nine digits
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const auto result = run(dir, args, 60);
        EXPECT_EQ(result.exit_code, kUsage);
        EXPECT_EQ(result.stderr_text.rfind("sternhatz-headless: ", 0), 0u) << result.stderr_text;
        EXPECT_EQ(std::count(result.stderr_text.begin(), result.stderr_text.end(), '\n'), 1)
            << result.stderr_text;
        EXPECT_FALSE(on_disk(dir / "Protokoll.txt"));
        EXPECT_FALSE(on_disk(out));
    }
}

// A value may also follow its option after '=', as on the game's command line.
TEST(Runner, ValuesMayFollowAfterAnEqualsSign) {
    ScratchDir dir;
    const auto result =
        run(dir, "--frames=5 --tick-ms=10 --state=5:" + (dir / "s.txt").string(), 60);
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    EXPECT_EQ(state_value(dir.read("s.txt"), "frame"), "5");
    const auto refused = run(dir, "--frames 5 --joystick=1", 60);
    EXPECT_EQ(refused.exit_code, kUsage);
    EXPECT_NE(refused.stderr_text.find("--joystick takes no value"), std::string::npos)
        << refused.stderr_text;
}

TEST(Runner, OutputsAreWrittenAndTheRunSucceeds) {
    ScratchDir dir;
    dir.write("input.txt", "1 TAB\n5 SPACE\n");
    const auto result = run(dir,
                            "--frames 20 --input " + (dir / "input.txt").string() +
                                " --state 20:" + (dir / "s.txt").string() +
                                " --screenshot 10:" + (dir / "f.bmp").string() + " --audio-out " +
                                (dir / "a.wav").string(),
                            120);
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    EXPECT_EQ(state_value(dir.read("s.txt"), "frame"), "20");
    EXPECT_EQ(dir.read("f.bmp").size(), 54u + 1024u * 768u * 3u);
    // 20 frames of 20 ms at 44100 Hz, 16-bit stereo, and the laser was heard.
    const std::string wav = dir.read("a.wav");
    ASSERT_EQ(wav.size(), 44u + 20u * 882u * 4u);
    EXPECT_NE(wav.find_first_not_of('\0', 44), std::string::npos);
}

TEST(Runner, OutputsThatCannotBeWrittenEndWithThree) {
    ScratchDir dir;
    dir.write("quit.txt", "4 ESCAPE\n");
    const std::string ok = (dir / "ok.txt").string();
    const std::string big = (dir / "big.out").string();
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        // A full disk: the file opens, the writing fails (past a limit of a
        // few kilobytes, which the state dumps and the log stay below).
        {"--frames 5 --screenshot 2:" + big + " --state 3:" + ok, "big.out: write failed"},
        {"--frames 5 --audio-out " + big + " --state 3:" + ok, "big.out'"},
        // The player quits in frame 4: frame 5 never comes.
        {"--frames 9 --input " + (dir / "quit.txt").string() + " --state 3:" + ok +
             " --state 5:" + (dir / "late.txt").string(),
         "frame 5 never came"},
        {"--frames 9 --input " + (dir / "quit.txt").string() + " --state 3:" + ok +
             " --screenshot 6:" + (dir / "late.bmp").string(),
         "frame 6 never came"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove(ok);
        // SIGXFSZ ignored: a write past the limit fails with EFBIG.
        const auto result = run(dir, c.args, 60, "trap '' XFSZ; ulimit -f 16; ");
        EXPECT_EQ(result.exit_code, 3) << result.stderr_text;
        EXPECT_NE(result.stderr_text.find(c.message), std::string::npos) << result.stderr_text;
        // The run itself went on and wrote what it could.
        EXPECT_EQ(state_value(dir.read("ok.txt"), "frame"), "3");
        EXPECT_FALSE(on_disk(dir / "late.txt"));
        EXPECT_FALSE(on_disk(dir / "late.bmp"));
        // A half-written sound goes.
        if (c.args.find("--audio-out") != std::string::npos) {
            EXPECT_FALSE(on_disk(big));
        }
    }
}

// Outputs and the input script that are pipes, devices or links are refused
// before the game starts (a pipe would hold the run until someone opened its
// other end); the file a link points to is left as it was.
TEST(Runner, PipesDevicesAndLinksAsOutputsAreRefusedAtOnce) {
    ScratchDir dir;
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    dir.write("precious.txt", "keep me\n");
    std::filesystem::create_symlink(dir / "precious.txt", dir / "link");
    const std::string link = (dir / "link").string();
    const struct {
        std::string args;
        const char* message;
    } cases[] = {
        {"--frames 5 --state 2:" + fifo, "not a regular file"},
        {"--frames 5 --screenshot 2:" + fifo, "not a regular file"},
        {"--frames 5 --audio-out " + fifo, "not a regular file"},
        {"--frames 5 --input " + fifo, "cannot open the input script: not a regular file"},
        {"--frames 5 --state 2:/dev/full", "not a regular file"},
        {"--frames 5 --state 2:" + link, "symbolic link"},
        {"--frames 5 --screenshot 2:" + link, "symbolic link"},
        {"--frames 5 --audio-out " + link, "symbolic link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const auto result = run(dir, c.args, 20);
        EXPECT_EQ(result.exit_code, kUsage) << result.stderr_text;
        EXPECT_NE(result.stderr_text.find(c.message), std::string::npos) << result.stderr_text;
        EXPECT_FALSE(on_disk(dir / "Protokoll.txt"));
        EXPECT_EQ(dir.read("precious.txt"), "keep me\n");
    }
}

TEST(Runner, AGameThatDidNotStartEndsWithOne) {
    ScratchDir dir(false);  // no images, no sounds, no levels
    const auto result = run(dir, "--frames 5 --state 2:" + (dir / "s.txt").string(), 60);
    EXPECT_EQ(result.exit_code, 1) << result.stderr_text;
    EXPECT_NE(result.stderr_text.find("the game did not start"), std::string::npos)
        << result.stderr_text;
    EXPECT_NE(dir.read("Protokoll.txt").find("Spiel_Init: DSound failed"), std::string::npos);
}

TEST(Runner, HugeTicksWithoutAudioOutRunAtOnce) {
    // Eleven and a half virtual days a frame: without --audio-out no sound is
    // mixed, so the run takes no longer than with 20 ms frames.
    ScratchDir dir;
    const auto result =
        run(dir, "--frames 200 --tick-ms 999999999 --state 200:" + (dir / "s.txt").string(), 60);
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    EXPECT_EQ(state_value(dir.read("s.txt"), "frame"), "200");
}

}  // namespace
