// Replays: a game recorded by the headless runner plays back to the same log
// and state; a changed input or state shows as a desync at its check; a
// damaged file is refused with a clear message before anything runs; and the
// golden replay of a whole game still plays to its end.
//
// The golden replay is the autopilot's game through all three levels. When a
// change of the game's behaviour is intended, record it anew in the same
// commit (from the top of the source tree, after building):
//   STERNHATZ_RECORD=$PWD/tests/replay/golden.replay build/bin/test_autopilot
#include "platform/replay/replay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "app/replay_state.h"
#include "app/winmain.h"
#include "platform/headless.h"
#include "support/headless_run.h"
#include "tests/support/time_limit.h"

namespace {

using testrun::ScratchDir;

const char* const kScript =
    "1 TAB\n"
    "10 SPACE RIGHT MOUSE_LEFT\n"
    "40 JOY_X=600 JOY_B0\n"
    "60\n"
    "70 SPACE LEFT\n"
    "200 RETURN JOY_Y=-1000\n"
    "230\n";

// Records a 400-frame game with keyboard, mouse and controller input into
// "rec.txt" and state dumps at frames 120 and 400 into rec_*.txt.
void record(const ScratchDir& dir) {
    dir.write("in.txt", kScript);
    const testrun::Result r = testrun::run(
        dir, "--frames 400 --joystick --input '" + (dir / "in.txt").string() + "' --record '" +
                 (dir / "rec.txt").string() + "' --state 120:'" + (dir / "rec_120.txt").string() +
                 "' --state 400:'" + (dir / "rec_400.txt").string() + "' --screenshot 300:'" +
                 (dir / "rec_300.bmp").string() + "'");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
}

std::string golden() {
    std::ifstream in(std::string(STERNHATZ_SOURCE_DIR) + "/tests/replay/golden.replay");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

testrun::Result play(const ScratchDir& dir, const std::string& file,
                     const std::string& extra = "") {
    return testrun::run(dir, "--replay '" + (dir / file).string() + "' " + extra);
}

// The recording with one line replaced: the line that starts with prefix.
std::string edited(const std::string& text, const std::string& prefix, const std::string& line) {
    const size_t at = text.rfind("\n" + prefix) + 1;
    EXPECT_NE(at, 0u) << "no line starts with " << prefix;
    const size_t end = text.find('\n', at);
    return text.substr(0, at) + line + text.substr(end);
}

TEST(Replay, PlaybackGivesTheRecordedLogStatesAndPictures) {
    ScratchDir dir;
    record(dir);
    const std::string log = dir.read("Protokoll.txt");
    const std::string rec = dir.read("rec.txt");
    // The recording holds what the game read: the clock, the three devices.
    EXPECT_NE(rec.find("joysticks 1\n"), std::string::npos);
    EXPECT_NE(rec.find("\n10 t+20 kb:-TAB,+SPACE,+RIGHT ms:+b0\n"), std::string::npos) << rec;
    EXPECT_NE(rec.find("joy:x=600,+b0"), std::string::npos);
    EXPECT_NE(rec.find("\ncheck 400 quit=1 "), std::string::npos);
    EXPECT_NE(rec.find("\nend 400\n"), std::string::npos);

    const testrun::Result r =
        play(dir, "rec.txt",
             "--state 120:'" + (dir / "play_120.txt").string() + "' --state 400:'" +
                 (dir / "play_400.txt").string() + "' --screenshot 300:'" +
                 (dir / "play_300.bmp").string() + "'");
    EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
    EXPECT_EQ(r.stderr_text, "");
    EXPECT_EQ(dir.read("Protokoll.txt"), log);
    EXPECT_EQ(dir.read("play_120.txt"), dir.read("rec_120.txt"));
    EXPECT_EQ(dir.read("play_400.txt"), dir.read("rec_400.txt"));
    EXPECT_EQ(dir.read("play_300.bmp"), dir.read("rec_300.bmp"));
}

TEST(Replay, AChangedFileIsADesyncAtItsCheck) {
    ScratchDir dir;
    record(dir);
    const std::string rec = dir.read("rec.txt");
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        // The ship flies right instead of left from frame 70: the check of frame 100 sees it.
        {"input", edited(rec, "70 ", "70 t+20 kb:+SPACE,+RIGHT"),
         "desync at frame 100: keys differs: recorded 100000010000000000, played 100000100000000000"},
        // A check that says otherwise names its first differing word.
        {"check", std::regex_replace(rec, std::regex("(\ncheck 150 .*) raketen=5 "), "$1 raketen=9 "),
         "desync at frame 150: raketen differs: recorded 9, played 5"},
        // Without the window's close the game does not end where the recording does.
        {"close", edited(rec, "400 ", "400 t+20 t+0"), "desync at frame 400: quit differs: recorded 1, played 0"},
        // A clock reading too many.
        {"clock", edited(rec, "2 ", "2 kb:+A"),
         "desync at frame 2: the game read the clock, the recording has 'kb:+A' next"},
        // Something the game never reads or shows.
        {"unread", edited(rec, "230 ", "230 t+20 kb:-RETURN joy:y=0 box"),
         "desync at frame 230: the game did not read the recording's 'box' next"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.text, rec);
        dir.write("changed.txt", c.text);
        const testrun::Result r = play(dir, "changed.txt");
        EXPECT_EQ(r.exit_code, 4);
        EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
        EXPECT_EQ(r.stderr_text.find("desync", r.stderr_text.find("desync") + 1), std::string::npos)
            << "only the first desync is reported";
    }
}

TEST(Replay, ADamagedFileIsRefusedBeforeTheGameStarts) {
    ScratchDir dir;
    record(dir);
    const std::string rec = dir.read("rec.txt");
    std::string binary = rec.substr(0, rec.find('\n', rec.size() / 3) + 1);
    for (int i = 0; i < 200; ++i) binary.push_back(char((i * 37) ^ 0x5A));
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // clang-format off
    const Case cases[] = {
        {"empty", "", "not a replay file"},
        {"other file", "1 TAB\n10 SPACE\n", "not a replay file"},
        {"cut before the first check", rec.substr(0, rec.find("\ncheck 50 ")), "cut short before its first check"},
        {"binary tail", binary, "line "},
        {"NUL byte", std::string("sternhatz-replay 1\n\0\n", 21), "NUL"},
        {"format", std::regex_replace(rec, std::regex("sternhatz-replay 2"), "sternhatz-replay 3"),
         "replay format 3, this game reads formats 1 to 2"},
        {"version", std::regex_replace(rec, std::regex("\ngame [^\n]*"), "\ngame 0.0.9"),
         "recorded by game version 0.0.9"},
        {"data", std::regex_replace(rec, std::regex("file:level1.txt,([0-9]+),[0-9a-f]+"), "file:level1.txt,$1,00000000"),
         "data file 'level1.txt' differs from the recording's"},
        {"data path", std::regex_replace(rec, std::regex("file:level1.txt"), "file:../level1.txt"),
         "bad file read '../level1.txt,"},
        // The same file read twice, once as it is and once otherwise: no folder can give both.
        {"data changed while recorded", std::regex_replace(rec, std::regex("\n70 t\\+20"), "\n70 t+20 file:level1.txt,1,00000000"),
         "data file 'level1.txt' changed while the game was recorded"},
        // A format-1 replay without its data lines would compare no file at all.
        {"no data lines", std::regex_replace(golden(), std::regex("\ndata [^\n]*"), ""),
         "the header has no data line for 'level1.txt'"},
        // Damaged check words are a damaged file, not a game that departs from it.
        {"check word", std::regex_replace(rec, std::regex("(\ncheck 100 .*) particles="), "$1 parpicles="),
         "the check of frame 100 is damaged at 'parpicles="},
        {"check hash", std::regex_replace(rec, std::regex("(\ncheck 150 .*) stars=[0-9a-f]+"), "$1 stars=51g2"),
         "the check of frame 150 is damaged at 'stars=51g2'"},
        {"check word lost", std::regex_replace(rec, std::regex("(\ncheck 200 .*) rand=[0-9a-f]+"), "$1"),
         "the check of frame 200 is damaged at 'sounds="},
        // A megabyte-long word is named by its first characters only.
        {"long word", edited(rec, "70 ", "70 t+20 " + std::string(1 << 20, 'j')), "unknown event 'jjjj"},
        {"unknown key", edited(rec, "70 ", "70 t+20 kb:+SPACE,+LEFTT"), "unknown field 'LEFTT'"},
        {"unknown word", edited(rec, "70 ", "70 t+20 jump"), "unknown event 'jump'"},
        {"value range", edited(rec, "70 ", "70 t+20 joy:x=99999999999"), "out of range"},
        {"frame order", edited(rec, "70 ", "7 t+20"), "frame numbers must increase"},
        {"check missing", std::regex_replace(rec, std::regex("\ncheck 100 [^\n]*"), ""),
         "the check of frame 100 is missing"},
        {"beyond the end", std::regex_replace(rec, std::regex("\nend 400"), "\nend 380"), "beyond the end"},
        {"after the end", rec + "1 t+20\n", "nothing may follow the end line"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("damaged.txt", c.text);
        std::filesystem::remove(dir / "Protokoll.txt");
        const testrun::Result r = play(dir, "damaged.txt");
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text.substr(0, 500);
        EXPECT_LT(r.stderr_text.size(), 300u) << "one short line";
        EXPECT_FALSE(std::filesystem::exists(dir / "Protokoll.txt")) << "the game ran";
    }
    // A changed data file is caught as well as a changed header.
    std::filesystem::remove(dir / "level1.txt");
    dir.write("level1.txt", "1\n");
    const testrun::Result r = play(dir, "rec.txt");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.stderr_text.find("data file 'level1.txt' differs"), std::string::npos)
        << r.stderr_text;
    // Nothing to read at all.
    EXPECT_EQ(play(dir, "no-such-file.txt").exit_code, 2);
    EXPECT_EQ(testrun::run(dir, "--replay '" + dir.path().string() + "'").exit_code, 2);
}

TEST(Replay, OptionsThatContradictTheRecordingAreRefused) {
    ScratchDir dir;
    record(dir);
    for (const char* option : {"--frames 10", "--joystick", "--modes 640x480", "--record x.txt"}) {
        const testrun::Result r = play(dir, "rec.txt", option);
        EXPECT_EQ(r.exit_code, 2) << option;
        EXPECT_NE(r.stderr_text.find("does not go with --replay"), std::string::npos)
            << r.stderr_text;
    }
    EXPECT_EQ(testrun::run(dir, "--record /no/such/dir/rec.txt").exit_code, 2);
}

// The frame of the last check line that text holds whole.
uint32_t last_whole_check(const std::string& text) {
    size_t at = text.rfind("\ncheck ");
    while (at != std::string::npos && text.find('\n', at + 1) == std::string::npos)
        at = at == 0 ? std::string::npos : text.rfind("\ncheck ", at - 1);
    return at == std::string::npos ? 0 : uint32_t(std::stoul(text.substr(at + 7)));
}

// A recording whose game died (killed, the disk ran full) has no end line: it
// plays in step up to its last whole check and says where it was cut, with a
// status of its own.
TEST(Replay, ACutShortFilePlaysToItsLastCheck) {
    ScratchDir dir;
    record(dir);
    const std::string rec = dir.read("rec.txt");
    struct Case {
        const char* what;
        size_t cut;
    };
    const Case cases[] = {
        {"in half", rec.size() / 2},
        // "23" of "230 ...": it was read as a frame 23 out of order
        {"in a frame number", rec.find("\n230 ") + 3},
        {"in a check line", rec.find("\ncheck 300 ") + 40},
        {"before the end line", rec.rfind("end 400")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = rec.substr(0, c.cut);
        const uint32_t last = last_whole_check(text);
        ASSERT_GE(last, 150u);
        dir.write("cut.txt", text);
        const testrun::Result r =
            play(dir, "cut.txt", "--state 120:'" + (dir / "play_120.txt").string() + "'");
        EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
        EXPECT_NE(r.stderr_text.find("cut.txt is cut short after frame " + std::to_string(last) +
                                     ": played in step up to there"),
                  std::string::npos)
            << r.stderr_text;
        EXPECT_EQ(dir.read("play_120.txt"), dir.read("rec_120.txt"));
    }
}

// Killed outright in frame 1234, the game leaves a recording that plays to
// the check of frame 1200: every check reaches the disk when it is written.
TEST(Replay, AKilledGamesRecordingPlaysToItsLastCheck) {
    ScratchDir dir;
    dir.write("in.txt", kScript);
    // A long game, killed once its recording has the check of frame 1200.
    const std::string runner = (testrun::bin_dir() / "sternhatz-headless").string();
    const std::string in = (dir / "in.txt").string(), rec = (dir / "rec.txt").string();
    const char* argv[] = {runner.c_str(), "--dir",    dir.path().c_str(), "--frames",  "1000000",
                          "--input",      in.c_str(), "--record",         rec.c_str(), nullptr};
    pid_t child = 0;
    ASSERT_EQ(
        posix_spawn(&child, runner.c_str(), nullptr, nullptr, const_cast<char**>(argv), environ),
        0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (dir.read("rec.txt").find("\ncheck 1200 ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the runner ended before it was killed";
    const testrun::Result r = play(dir, "rec.txt");
    EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
    // It plays up to the last check that reached the file, 1200 or later.
    const size_t at = r.stderr_text.find("cut short after frame ");
    ASSERT_NE(at, std::string::npos) << r.stderr_text;
    const unsigned long last = std::stoul(r.stderr_text.substr(at + 22));
    EXPECT_GE(last, 1200u);
    EXPECT_EQ(last % 50, 0u);
}

// A sound that was there but could not be opened (too many open files) is
// recorded as such, not as missing: the playback fails that open too and
// plays the failed start-up as it was, whatever is in the folder now.
TEST(Replay, AFileThatCouldNotBeOpenedIsRecordedAsSuch) {
    ScratchDir dir;
    // Descriptors for the log and the recording, then none: the first sound
    // finds too many files open. The runner inherits what this test has open.
    const int log_fd = open("/dev/null", O_RDONLY);
    const int record_fd = open("/dev/null", O_RDONLY);
    close(log_fd);
    close(record_fd);
    const testrun::Result recorded =
        testrun::run(dir, "--frames 60 --record '" + (dir / "rec.txt").string() + "'", 60,
                     "prlimit --nofile=" + std::to_string(record_fd + 1) + " ");
    EXPECT_EQ(recorded.exit_code, 1) << recorded.stderr_text;
    EXPECT_NE(recorded.stderr_text.find("sound0.wav: cannot be read: Too many open files"),
              std::string::npos)
        << recorded.stderr_text;
    EXPECT_NE(dir.read("rec.txt").find(" file:sound0.wav,unopened "), std::string::npos)
        << dir.read("rec.txt");
    const testrun::Result r = play(dir, "rec.txt");
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("the game did not start"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find("missing"), std::string::npos) << r.stderr_text;
    EXPECT_EQ(r.stderr_text.find("desync"), std::string::npos) << r.stderr_text;
}

// A full disk (here: a file size limit) is said when the write fails, with
// its reason; the game plays on, and what was written plays as cut short.
TEST(Replay, AFailedWriteIsSaidAtOnceAndWhatWasWrittenPlays) {
    ScratchDir dir;
    dir.write("in.txt", kScript);
    const auto outcome = testlimit::run_within(std::chrono::seconds(300), [&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{12000, 12000};
        setrlimit(RLIMIT_FSIZE, &limit);
        return testrun::run(dir, "--frames 1000 --input '" + (dir / "in.txt").string() +
                                     "' --record '" + (dir / "rec.txt").string() + "'")
            .exit_code;
    });
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.status, 3);
    const std::string err = dir.read("stderr.txt");
    EXPECT_NE(err.find("rec.txt': writing failed in frame "), std::string::npos) << err;
    EXPECT_NE(err.find("(File too large); the game goes on unrecorded"), std::string::npos) << err;
    EXPECT_NE(dir.read("Protokoll.txt").find("Spiel deinitialisiert"), std::string::npos);
    const testrun::Result r = play(dir, "rec.txt");
    EXPECT_EQ(r.exit_code, 5) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("cut short after frame"), std::string::npos) << r.stderr_text;
}

// The recording goes into a regular file or nowhere: anything else is
// refused at once, before the game starts, and nothing waits on a pipe.
TEST(Replay, ARecordingTargetThatIsNoFileIsRefusedAtOnce) {
    ScratchDir dir;
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    // sysfs takes no new file, not even from root; anyone else meets a locked folder.
    std::filesystem::create_directory(dir / "locked");
    std::filesystem::permissions(
        dir / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string unwritable =
        geteuid() == 0 ? "/sys/sternhatz-test.replay" : (dir / "locked" / "rec.txt").string();
    // A link planted where the recording goes: the file it names stays whole.
    dir.write("precious.txt", "keep me\n");
    std::filesystem::create_symlink(dir / "precious.txt", dir / "link.replay");
    struct Case {
        std::string target;
        const char* message;
    };
    const Case cases[] = {
        {(dir / "pipe").string(), "not a regular file"},
        {"/dev/null", "not a regular file"},
        {(dir / "folder").string(), "is a folder"},
        {(dir / "none" / "rec.txt").string(), "no folder for"},
        {unwritable, "Permission denied"},
        {(dir / "link.replay").string(), "symbolic link"},
    };
    for (const Case& c : cases)
        for (const bool from_environment : {false, true}) {
            SCOPED_TRACE(c.target + (from_environment ? " (STERNHATZ_RECORD)" : " (--record)"));
            if (from_environment) setenv("STERNHATZ_RECORD", c.target.c_str(), 1);
            const testrun::Result r =
                testrun::run(dir, from_environment ? "" : "--record '" + c.target + "'", 20);
            unsetenv("STERNHATZ_RECORD");
            EXPECT_EQ(r.exit_code, 2);
            EXPECT_NE(r.stderr_text.find(c.message), std::string::npos) << r.stderr_text;
            EXPECT_FALSE(std::filesystem::exists(dir / "Protokoll.txt")) << "the game ran";
            EXPECT_EQ(dir.read("precious.txt"), "keep me\n");
        }
}

// A level file is recorded as it was when the game read it: a game that found
// level1.txt missing plays back where it is missing, and is refused where it
// is there. The log says that the level could not be read.
TEST(Replay, ALevelFileIsRecordedAsTheGameFoundIt) {
    ScratchDir dir;
    std::filesystem::remove(dir / "level1.txt");
    record(dir);
    const std::string rec = dir.read("rec.txt");
    const std::string frame_1 =
        rec.substr(rec.find("\n1 t="), rec.find('\n', rec.find("\n1 t=") + 1) - rec.find("\n1 t="));
    EXPECT_NE(frame_1.find(" file:level1.txt,missing"), std::string::npos) << frame_1;
    EXPECT_NE(dir.read("Protokoll.txt")
                  .find("Level level1.txt: Datei nicht lesbar (No such file or directory) \n"),
              std::string::npos)
        << dir.read("Protokoll.txt");
    EXPECT_EQ(play(dir, "rec.txt").exit_code, 0);
    std::filesystem::create_symlink(testrun::bin_dir() / "level1.txt", dir / "level1.txt");
    const testrun::Result r = play(dir, "rec.txt");
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.stderr_text.find("data file 'level1.txt' was missing when the replay was recorded"),
              std::string::npos)
        << r.stderr_text;
}

// A game that a failure ended (here the keyboard lost with the focus) ends
// with 1, and so does its playback.
TEST(Replay, AFailedGamePlaysBackWithItsStatus) {
    ScratchDir dir;
    int result = 0;
    {
        testrun::WorkIn work(dir);
        plat::headless::reset();
        plat::headless::config().window.close_at_frame = 400;
        plat::headless::add_frame_hook(
            [](uint32_t frame, void*) {
                if (frame == 120) plat::headless::set_focus(false);
            },
            nullptr);
        std::string error;
        ASSERT_TRUE(replay_record("rec.txt", &error)) << error;
        result = replay_end(WinMain(nullptr, nullptr, nullptr, 0));
        plat::headless::reset();
    }
    ASSERT_EQ(result, 1);
    ASSERT_NE(dir.read("Protokoll.txt").find("DI_Update() failed"), std::string::npos);
    const testrun::Result r = play(dir, "rec.txt");
    EXPECT_EQ(r.exit_code, 1) << r.stderr_text;
    EXPECT_NE(r.stderr_text.find("the game ended with 1"), std::string::npos) << r.stderr_text;
}

// Every word of a frame line reads back as it was written.
TEST(Replay, FrameWordsReadBackAsWritten) {
    const std::string body =
        "0 kb.acq!80070005 box\n"
        "1 t=3600020 file:level1.txt,909,465e23b3 file:level9.txt,missing msg:6,1,0 "
        "kb:+TAB,-SPACE,K54=1 ms:+b0,-b1,x=-5,z=120 joy.poll!1 "
        "joy:x=-1000,p0=4294967295,+b31,b2=7 tmsg:18 kb!8007001E ms.poll!80004005\n"
        "2 t+4294967295\n"
        "check 2 a=1 b=2\n"
        "end 2\n";
    plat::replay::Replay replay;
    std::string error;
    ASSERT_TRUE(plat::replay::parse("sternhatz-replay 1\ngame 1\nmode none\njoysticks 0\n" + body,
                                    &replay, &error))
        << error;
    std::string written;
    for (const plat::replay::FrameLine& line : replay.frames) {
        written += std::to_string(line.frame);
        for (uint32_t i = 0; i < line.event_count; ++i) {
            written += ' ';
            written += plat::replay::format_event(replay, replay.events[line.first_event + i]);
        }
        written += "\n";
    }
    EXPECT_EQ(written, body.substr(0, body.find("check")));
    ASSERT_EQ(replay.checks.size(), 1u);
    EXPECT_EQ(replay.checks[0].words, "a=1 b=2");
}

// STERNHATZ_REPLAY: the game itself, not only the runner, plays a recording
// back (the Windows build's tests use it); with STERNHATZ_RECORD as well, or
// with a file that cannot be read, it refuses before the game starts.
TEST(Replay, TheGamePlaysTheReplayTheEnvironmentNames) {
    ScratchDir dir;
    dir.write("in.txt", "1 TAB\n10 SPACE RIGHT\n60 RETURN\n90\n");
    const testrun::Result r =
        testrun::run(dir, "--frames 150 --input '" + (dir / "in.txt").string() + "' --record '" +
                              (dir / "rec.txt").string() + "'");
    ASSERT_EQ(r.exit_code, 0) << r.stderr_text;
    const std::string log = dir.read("Protokoll.txt");

    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    plat::headless::reset();
    std::string error;
    setenv("STERNHATZ_REPLAY", (dir / "rec.txt").c_str(), 1);
    setenv("STERNHATZ_RECORD", (dir / "again.txt").c_str(), 1);
    EXPECT_FALSE(replay_play_from_environment(&error));
    EXPECT_NE(error.find("STERNHATZ_RECORD"), std::string::npos) << error;
    unsetenv("STERNHATZ_RECORD");
    setenv("STERNHATZ_REPLAY", (dir / "none.txt").c_str(), 1);
    EXPECT_FALSE(replay_play_from_environment(&error));
    EXPECT_NE(error.find("none.txt"), std::string::npos) << error;

    setenv("STERNHATZ_REPLAY", (dir / "rec.txt").c_str(), 1);
    ASSERT_TRUE(replay_play_from_environment(&error)) << error;
    EXPECT_EQ(replay_end(WinMain(nullptr, nullptr, nullptr, 0)), 0);
    unsetenv("STERNHATZ_REPLAY");
    EXPECT_EQ(dir.read("Protokoll.txt"), log);
    ASSERT_EQ(chdir("/"), 0);
}

TEST(Replay, GoldenGameThroughAllThreeLevelsPlaysToItsEnd) {
    ScratchDir dir;
    const std::string golden = std::string(STERNHATZ_SOURCE_DIR) + "/tests/replay/golden.replay";
    const testrun::Result r = testrun::run(dir, "--replay '" + golden + "'");
    EXPECT_EQ(r.exit_code, 0)
        << r.stderr_text
        << "\nIf this change of the game's behaviour is intended, record the "
           "golden replay anew (see the top of tests/replay/replay_test.cpp).";
    const std::string log = dir.read("Protokoll.txt");
    EXPECT_NE(log.find("lade Level 3\n"), std::string::npos);
}

}  // namespace
