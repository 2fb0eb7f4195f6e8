// Pipes and devices under the names of the game's files: each behaves as a
// file that cannot be opened, and nothing waits for them. Every run has a
// time limit, so a hang fails here within seconds.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/headless_run.h"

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
    const std::string command =
        "timeout -k 2 30 " + (testrun::bin_dir() / "sternhatz-headless").string() + " --dir '" +
        dir.path().string() + "' --frames 5 --input '" + (dir / "input.txt").string() +
        "' --state 5:'" + (dir / "s5.txt").string() + "' 2> '" + (dir / "stderr.txt").string() +
        "'";
    const int status = std::system(command.c_str());
    const bool timed_out =
        WIFEXITED(status) && (WEXITSTATUS(status) == 124 || WEXITSTATUS(status) == 137);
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

// A sound or an image that is a pipe or a device stops the start-up as a
// missing file does, with that failure's own boxes and lines.
TEST(Sonderdateien, SoundsAndImagesThatArePipesOrDevicesCannotBeOpened) {
    const std::string kein_ton =
        ": cannot be read: not a regular file (a pipe, a socket or a device)\n"
        "XXX: DSound Fehler: mmioOpen()\nXXX: DSound Fehler: xxxDSound_Wave_laden()\n";
    struct Fall {
        const char* name;
        const char* geraet;  // null: a FIFO
        std::string zeilen;  // in the log
        std::string boxen;   // on standard error
    };
    const Fall faelle[] = {
        {"sound1.wav", nullptr, "Spiel_Init: DSound failed \n", "sound1.wav" + kein_ton},
        {"sound0.wav", "/dev/zero", "Spiel_Init: DSound failed \n", "sound0.wav" + kein_ton},
        {"sound2.wav", "/dev/urandom", "Spiel_Init: DSound failed \n", "sound2.wav" + kein_ton},
        {"Bild1.bmp", nullptr,
         "Textur 0,0 konnte nicht geladen werden \nSpiel_Init: D3D_Szene failed \n",
         "Bild1.bmp: cannot be loaded: not a regular file (a pipe, a socket or a device)\n"},
        {"Bild14.bmp", "/dev/zero",
         "Textur 4,1 konnte nicht geladen werden \nSpiel_Init: D3D_Szene failed \n",
         "Bild14.bmp: cannot be loaded: not a regular file (a pipe, a socket or a device)\n"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(fall.name);
        ScratchDir dir;
        ersetzen(dir, fall.name, fall.geraet);
        const Lauf lauf = laufen(dir);
        ASSERT_TRUE(lauf.in_time);
        EXPECT_NE(lauf.stderr_text.find(fall.boxen), std::string::npos) << lauf.stderr_text;
        const std::string log = dir.read("Protokoll.txt");
        EXPECT_NE(log.find(fall.zeilen), std::string::npos) << log;
    }
}

// A sound or an image that is missing, empty, a folder or not of its kind:
// standard error names the file and the reason before the boxes, the log has
// the game's own line.
TEST(Sonderdateien, SoundsAndImagesThatCannotBeUsedAreNamedWithTheirReason) {
    struct Fall {
        const char* name;
        const char* inhalt;  // null: missing; "/": a folder
        const char* zeile;   // on standard error
    };
    const Fall faelle[] = {
        {"sound1.wav", nullptr, "sound1.wav: cannot be read: No such file or directory\n"},
        {"sound1.wav", "", "sound1.wav: cannot be read: the file is empty\n"},
        {"sound0.wav", "/", "sound0.wav: cannot be read: it is a folder\n"},
        {"sound2.wav", "just text, no RIFF",
         "sound2.wav: cannot be read: it is not a WAV file (no RIFF form of type WAVE)\n"},
        {"Bild1.bmp", nullptr, "Bild1.bmp: cannot be loaded: No such file or directory\n"},
        {"Bild4.bmp", "BM broken",
         "Bild4.bmp: cannot be loaded: not a BMP image the game can read\n"},
    };
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name) + " " + (fall.inhalt ? fall.inhalt : "missing"));
        ScratchDir dir;
        fs::remove(dir / fall.name);
        if (fall.inhalt != nullptr && std::string(fall.inhalt) == "/")
            fs::create_directory(dir / fall.name);
        else if (fall.inhalt != nullptr)
            dir.write(fall.name, fall.inhalt);
        const Lauf lauf = laufen(dir);
        ASSERT_TRUE(lauf.in_time);
        EXPECT_NE(lauf.stderr_text.find(fall.zeile), std::string::npos) << lauf.stderr_text;
        EXPECT_NE(lauf.stderr_text.find("the game did not start"), std::string::npos);
    }
}

// The log in a pipe's or a device's place is a log that cannot be created,
// and a level that is a pipe one that cannot be opened: the game runs on
// (without a log, or without the level) and leaves the pipe as it was.
TEST(Sonderdateien, GameRunsOnPastALogOrLevelThatIsAPipeOrADevice) {
    struct Fall {
        const char* name;
        const char* geraet;
        const char* level_name;  // after Tab in frame 1
    };
    const Fall faelle[] = {{"Protokoll.txt", nullptr, "level1.txt"},
                           {"Protokoll.txt", "/dev/null", "level1.txt"},
                           {"level1.txt", nullptr, "NULL"}};
    for (const Fall& fall : faelle) {
        SCOPED_TRACE(std::string(fall.name) + (fall.geraet ? fall.geraet : " FIFO"));
        ScratchDir dir;
        ersetzen(dir, fall.name, fall.geraet);
        const Lauf lauf = laufen(dir);
        ASSERT_TRUE(lauf.in_time);
        EXPECT_EQ(state_value(dir.read("s5.txt"), "level_name"), fall.level_name);
        EXPECT_EQ(state_value(dir.read("s5.txt"), "level_nr"), "1");
        if (fall.geraet == nullptr) {
            EXPECT_TRUE(fs::is_fifo(dir / fall.name));
        }
    }
}

// A symbolic link in the log's place, planted to make the game empty another
// file: the game does not write through it, says so, and runs on without its
// log; the file the link names keeps every byte.
TEST(Sonderdateien, ALinkInTheLogsPlaceIsNotWrittenThrough) {
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to a new file" : "a link to a player's file");
        ScratchDir dir;
        const fs::path ziel = dir / "wertvoll.txt";
        if (!dangling) dir.write("wertvoll.txt", "a player's file\n");
        fs::remove(dir / "Protokoll.txt");
        fs::create_symlink(ziel, dir / "Protokoll.txt");
        const Lauf lauf = laufen(dir);
        ASSERT_TRUE(lauf.in_time);
        EXPECT_NE(lauf.stderr_text.find("Protokoll.txt: cannot be written: it is a symbolic link"),
                  std::string::npos)
            << lauf.stderr_text;
        EXPECT_EQ(state_value(dir.read("s5.txt"), "level_name"), "level1.txt");
        EXPECT_TRUE(fs::is_symlink(dir / "Protokoll.txt"));
        if (dangling)
            EXPECT_FALSE(fs::exists(ziel));
        else
            EXPECT_EQ(dir.read("wertvoll.txt"), "a player's file\n");
    }
}

}  // namespace
