// Pipes and devices under the names of the game's files: each behaves as a
// file that cannot be opened, and nothing waits for them. Every run has a
// time limit, so a hang fails here within seconds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/headless_run.h"

namespace {

using testrun::ScratchDir;
using testrun::state_value;
namespace fs = std::filesystem;

struct Lauf {
    bool in_time;
    std::string stderr_text;
};

// The runner for 5 frames with Tab held in frame 1, killed after 30 s.
Lauf laufen(const ScratchDir& dir) {
    dir.write("input.txt", "1 TAB\n2\n");
    const std::string command = "timeout -k 2 30 " + (testrun::bin_dir() / "sternhatz-headless").string() +
                                " --dir '" + dir.path().string() + "' --frames 5 --input '" +
                                (dir / "input.txt").string() + "' --state 5:'" +
                                (dir / "s5.txt").string() + "' 2> '" + (dir / "stderr.txt").string() + "'";
    const int status = std::system(command.c_str());
    const bool timed_out = WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137);
    return {!timed_out && !WIFSIGNALED(status), dir.read("stderr.txt")};
}

// Puts a FIFO (geraet null) or a link to a device in the place of name.
void ersetzen(const ScratchDir& dir, const std::string& name, const char* geraet) {
    fs::remove(dir / name);
    if (geraet != nullptr)
        fs::create_symlink(geraet, dir / name);
    else
        ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);
}

TEST(Sonderdateien, SoundsThatArePipesOrDevicesCannotBeOpened) {
    struct Fall {
        const char* name;
        const char* geraet;  // null: a FIFO
    };
    const Fall faelle[] = {{"sound1.wav", nullptr}, {"sound0.wav", "/dev/zero"},
                           {"sound2.wav", "/dev/urandom"}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ScratchDir dir;
        ersetzen(dir, fall.name, fall.geraet);
        const Lauf lauf = laufen(dir);
        ASSERT_TRUE(lauf.in_time);
        EXPECT_NE(lauf.stderr_text.find("XXX: DSound Fehler: mmioOpen()\nXXX: DSound Fehler: xxxDSound_Wave_laden()\n"),
                  std::string::npos)
            << lauf.stderr_text;
        EXPECT_NE(dir.read("Protokoll.txt").find("Spiel_Init: DSound failed \n"), std::string::npos);
    }
}

TEST(Sonderdateien, ImagesThatArePipesOrDevicesCannotBeLoaded) {
    struct Fall {
        const char* name;
        const char* geraet;
        const char* zeile;
    };
    const Fall faelle[] = {{"Bild1.bmp", nullptr, "Textur 0,0 konnte nicht geladen werden \n"},
                           {"Bild14.bmp", "/dev/zero", "Textur 4,1 konnte nicht geladen werden \n"}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ScratchDir dir;
        ersetzen(dir, fall.name, fall.geraet);
        const Lauf lauf = laufen(dir);
        ASSERT_TRUE(lauf.in_time);
        const std::string log = dir.read("Protokoll.txt");
        EXPECT_NE(log.find(std::string(fall.zeile) + "Spiel_Init: D3D_Szene failed \n"), std::string::npos)
            << log;
    }
}

// The log in a pipe's or a device's place is a log that cannot be created:
// the game runs on without it and leaves the pipe as it was.
TEST(Sonderdateien, ALogThatIsAPipeOrADeviceIsLeftAlone) {
    {
        ScratchDir dir;
        ersetzen(dir, "Protokoll.txt", nullptr);
        const Lauf lauf = laufen(dir);
        ASSERT_TRUE(lauf.in_time);
        EXPECT_EQ(state_value(dir.read("s5.txt"), "level_name"), "level1.txt");
        EXPECT_TRUE(fs::is_fifo(dir / "Protokoll.txt"));
    }
    {
        ScratchDir dir;
        ersetzen(dir, "Protokoll.txt", "/dev/null");
        const Lauf lauf = laufen(dir);
        ASSERT_TRUE(lauf.in_time);
        EXPECT_EQ(state_value(dir.read("s5.txt"), "level_name"), "level1.txt");
    }
}

TEST(Sonderdateien, LevelsThatArePipesAreNotLoaded) {
    ScratchDir dir;
    ersetzen(dir, "level1.txt", nullptr);
    const Lauf lauf = laufen(dir);
    ASSERT_TRUE(lauf.in_time);
    EXPECT_EQ(state_value(dir.read("s5.txt"), "level_name"), "NULL");
    EXPECT_EQ(state_value(dir.read("s5.txt"), "level_nr"), "1");
}

}  // namespace
