// The frame loop as a player's run shows it: start-up and shut-down lines,
// frame pacing, and the ways the loop ends.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/headless_run.h"

namespace {

using testrun::run;
using testrun::ScratchDir;
using testrun::state_value;

TEST(FrameLoop, NormalRunLogsStartUpAndShutDownInOrder) {
    ScratchDir dir;
    const auto result = run(dir, "--frames 3");
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    const std::string log = dir.read("Protokoll.txt");
    const char* in_order[] = {
        "D3D_Init: Starte Initialisierung \n",
        "   Device [HAL (TnL in Software): Headless] aktiviert! \n",
        "D3D_Init: successful \n",
        "DI_Init: Tastatur ist aktiv \n",
        "DI_Init: Maus ist aktiv \n",
        "DI_Init: successful \n",
        "Szene_init: successful \n",
        "Spiel_Init: erfolgreich \n \n=========== SPIEL START =========== \n \n",
        "Umgbng_init: successful \n",
        "Spiel deinitialisiert \n \n",
    };
    size_t at = 0;
    for (const char* line : in_order) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\nlog:\n"
                                            << log;
        at = found;
    }
    EXPECT_TRUE(log.ends_with("Spiel deinitialisiert \n \n"));
}

struct PacingCase {
    const char* tick_ms;
    int frame;
    const char* speed_factor;
    const char* framerate;
};

// The first measurement (frame 25) spans the time since the counter started
// and is clamped; the second (frame 50) measures the real rate.
const PacingCase kPacing[] = {
    {"20", 24, "1.000000", "0"},  {"20", 25, "1.000000", "0"},  {"20", 49, "1.000000", "0"},
    {"20", 50, "1.000000", "50"}, {"40", 50, "2.000000", "25"}, {"10", 50, "0.500000", "100"},
    {"250", 50, "1.000000", "4"},  // 12.5 would be too fast a game: back to 1
    {"0", 50, "1.000000", "0"},    // 25 frames in no time at all
};

TEST(FrameLoop, SpeedFactorFollowsTheMeasuredFrameRate) {
    for (const PacingCase& c : kPacing) {
        SCOPED_TRACE(std::string("tick-ms ") + c.tick_ms + " frame " + std::to_string(c.frame));
        ScratchDir dir;
        const std::string state = "state.txt";
        const auto result =
            run(dir, std::string("--frames 60 --tick-ms ") + c.tick_ms + " --state " +
                         std::to_string(c.frame) + ":" + (dir / state).string());
        ASSERT_EQ(result.exit_code, 0) << result.stderr_text;
        const std::string dump = dir.read(state);
        EXPECT_EQ(state_value(dump, "speed_factor"), c.speed_factor);
        EXPECT_EQ(state_value(dump, "framerate"), c.framerate);
    }
}

TEST(FrameLoop, ClosingTheWindowEndsTheGameAfterThatFrame) {
    ScratchDir dir;
    const auto result = run(dir, "--frames 7 --state 7:" + (dir / "s7.txt").string());
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    EXPECT_EQ(state_value(dir.read("s7.txt"), "quit_flag"), "1");
    EXPECT_EQ(state_value(dir.read("s7.txt"), "tick"), std::to_string(3600000 + 7 * 20));
    EXPECT_NE(dir.read("Protokoll.txt").find("Spiel deinitialisiert"), std::string::npos);
}

TEST(FrameLoop, QuitKeyEndsTheGameAfterItsFrame) {
    ScratchDir dir;
    dir.write("input.txt", "# quit in frame 5\n5 ESCAPE\n");
    const auto result = run(dir, "--frames 50 --input " + (dir / "input.txt").string() +
                                     " --state 4:" + (dir / "s4.txt").string() +
                                     " --state 5:" + (dir / "s5.txt").string() +
                                     " --state 6:" + (dir / "s6.txt").string());
    // Frame 6 never came, so its dump is missing and the runner says so.
    EXPECT_EQ(result.exit_code, 3) << result.stderr_text;
    EXPECT_EQ(state_value(dir.read("s4.txt"), "quit_flag"), "0");
    EXPECT_EQ(state_value(dir.read("s5.txt"), "quit_flag"), "1");
    EXPECT_EQ(state_value(dir.read("s5.txt"), "key_flags"), "0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_FALSE(std::filesystem::exists(dir / "s6.txt"));
}

TEST(FrameLoop, StartUpFailureRunsNoFrameAndStillShutsDown) {
    ScratchDir dir(false);  // no images, no sounds
    const auto result = run(dir, "--frames 5 --state 1:" + (dir / "s1.txt").string());
    EXPECT_EQ(result.exit_code, 1) << "a game that could not start must not report success";
    EXPECT_FALSE(std::filesystem::exists(dir / "s1.txt"));
    const std::string log = dir.read("Protokoll.txt");
    EXPECT_NE(log.find("Spiel_Init: DSound failed \n"), std::string::npos) << log;
    EXPECT_NE(
        log.find(
            "Spiel_Init: DSound failed \nUmgbng_init: successful \nSpiel deinitialisiert \n \n"),
        std::string::npos)
        << log;
    // The message boxes of the sound start-up reach standard error.
    EXPECT_NE(result.stderr_text.find("XXX: DSound Fehler: mmioOpen()"), std::string::npos)
        << result.stderr_text;
}

TEST(FrameLoop, EachRunStartsAFreshLog) {
    ScratchDir dir;
    dir.write("Protokoll.txt", "left over from an earlier run\n");
    run(dir, "--frames 1");
    EXPECT_EQ(dir.read("Protokoll.txt").find("left over"), std::string::npos);
}

TEST(FrameLoop, UnwritableLogLetsTheGameRunOn) {
    ScratchDir dir;
    // A folder in the log's place cannot be opened for writing, even by root.
    std::filesystem::create_directory(dir / "Protokoll.txt");
    const auto result = run(dir, "--frames 30 --state 30:" + (dir / "s.txt").string());
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    EXPECT_EQ(state_value(dir.read("s.txt"), "frame"), "30");
}

TEST(FrameLoop, TwoRunsWithTheSameInputAreIdentical) {
    ScratchDir a, b;
    for (const ScratchDir* dir : {&a, &b}) {
        dir->write("input.txt", "1 TAB\n10 SPACE RIGHT\n60 RETURN\n90\n");
        run(*dir, "--frames 120 --input " + (*dir / "input.txt").string() +
                      " --state 120:" + (*dir / "s.txt").string());
    }
    EXPECT_EQ(a.read("s.txt"), b.read("s.txt"));
    EXPECT_EQ(a.read("Protokoll.txt"), b.read("Protokoll.txt"));
    EXPECT_FALSE(a.read("s.txt").empty());
}

// What the README's controls say about Tab and Escape is what the game does:
// Tab while level 1 is loaded loads nothing, and after the ship is lost
// Escape still ends the game.
TEST(FrameLoop, TabAndEscapeDoWhatTheReadmeSays) {
    std::ifstream readme_file(std::string(STERNHATZ_SOURCE_DIR) + "/README.md");
    std::stringstream readme;
    readme << readme_file.rdbuf();
    const std::string text = readme.str();
    const size_t tab = text.find("| Tab |");
    ASSERT_NE(tab, std::string::npos);
    const std::string tab_row = text.substr(tab, text.find('\n', tab) - tab);
    EXPECT_NE(tab_row.find("from level 2 or 3"), std::string::npos) << tab_row;
    EXPECT_NE(tab_row.find("while level 1 is loaded, Tab does nothing"), std::string::npos)
        << tab_row;
    const size_t esc = text.find("| Escape");
    ASSERT_NE(esc, std::string::npos);
    const std::string esc_row = text.substr(esc, text.find('\n', esc) - esc);
    EXPECT_NE(esc_row.find("once your ship is lost"), std::string::npos) << esc_row;

    // The ship (health 10) sits on a drifter of health 100: it is gone at once.
    ScratchDir dir;
    std::filesystem::remove(dir / "level1.txt");
    dir.write("level1.txt", "2,0,1\n0\n\n1\n0,0,10\n10\n0\n\n3\n0,0,10\n100\n0\n\n");
    dir.write("input.txt", "1 TAB\n2\n5 TAB\n6\n120 ESCAPE\n");
    const auto result = run(dir, "--frames 300 --input " + (dir / "input.txt").string() +
                                     " --state 100:" + (dir / "s100.txt").string() +
                                     " --state 120:" + (dir / "s120.txt").string());
    EXPECT_EQ(result.exit_code, 0) << result.stderr_text;
    const std::string s100 = dir.read("s100.txt");
    EXPECT_EQ(state_value(s100, "level_name"), "level1.txt");
    EXPECT_EQ(s100.find("object 0 "), std::string::npos) << s100;  // the ship is lost
    const std::string log = dir.read("Protokoll.txt");
    size_t loads = 0;
    for (size_t at = log.find("Level geladen\n"); at != std::string::npos;
         at = log.find("Level geladen\n", at + 1))
        ++loads;
    EXPECT_EQ(loads, 1u) << log;  // the second Tab did nothing
    // Escape in frame 120 ended the game there, long before frame 300.
    EXPECT_EQ(state_value(dir.read("s120.txt"), "quit_flag"), "1");
}

TEST(Runner, BadCommandLinesAndScriptsExitWithTwo) {
    ScratchDir dir;
    dir.write("bad.txt", "1 NO_SUCH_KEY\n");
    EXPECT_EQ(run(dir, "--frames").exit_code, 2);
    EXPECT_EQ(run(dir, "--frames x").exit_code, 2);
    EXPECT_EQ(run(dir, "--bogus").exit_code, 2);
    EXPECT_EQ(run(dir, "--modes 800by600").exit_code, 2);
    EXPECT_EQ(run(dir, "--input " + (dir / "bad.txt").string()).exit_code, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "Protokoll.txt"));
}

}  // namespace
