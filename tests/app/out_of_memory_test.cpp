// Memory running out during start-up: the game is started over the headless
// backend once for every block the platform layer takes on the way, with
// memory running out at that block. Each time the game must end cleanly: no
// exception, and either it ends with status 1 after the log line of the step
// that failed, or the block was one the game can do without and it plays.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/winmain.h"
#include "platform/headless.h"
#include "platform/memory.h"
#include "support/headless_run.h"

namespace {

constexpr const char* kStartFailures[] = {
    "Spiel_Init: D3D failed \n",
    "Spiel_Init: DInput failed \n",
    "Spiel_Init: DSound failed \n",
    "Spiel_Init: D3D_Szene failed \n",
};

struct Start {
    int result = -1;
    bool ran_out = false;
    std::string log;
    std::string boxes;
};

Start start_with(const testrun::ScratchDir& dir, int blocks) {
    plat::headless::reset();
    plat::headless::config().window.close_at_frame = 3;
    plat::allocation_limit() = blocks;
    Start start;
    start.result = WinMain(nullptr, nullptr, nullptr, 0);
    start.ran_out = plat::allocation_limit() == 0;
    for (const std::string& box : plat::headless::message_boxes()) start.boxes += box + "\n";
    plat::headless::reset();
    start.log = dir.read("Protokoll.txt");
    return start;
}

TEST(OutOfMemory, EveryBlockOfTheStartCanRunOutCleanly) {
    testrun::ScratchDir dir;
    const testrun::WorkIn work_in(dir);

    std::set<std::string> seen;  // start failures and message boxes met on the way
    int blocks = 0;
    for (; blocks < 1000; ++blocks) {
        const Start start = start_with(dir, blocks);
        if (!start.ran_out) {
            EXPECT_EQ(start.result, 0) << start.log;
            break;
        }
        const std::string where = "memory ran out after " + std::to_string(blocks) + " blocks:\n";
        if (start.result == 0) {
            EXPECT_NE(start.log.find("SPIEL START"), std::string::npos) << where << start.log;
            continue;
        }
        EXPECT_EQ(start.result, 1) << where << start.log;
        bool logged = false;
        for (const char* line : kStartFailures) {
            if (start.log.find(line) == std::string::npos) continue;
            logged = true;
            seen.insert(line);
        }
        EXPECT_TRUE(logged) << where << start.log;
        for (const char* line : {"D3D_Init Fehler: Direct3DCreate9() failed\n",
                                 "D3D_Init Fehler: CreateDevice() failed \n",
                                 "Textur 0,0 konnte nicht geladen werden \n"})
            if (start.log.find(line) != std::string::npos) seen.insert(line);
        for (const char* box :
             {"XXX: DInput Fehler: DInputCreateEx()\n", "XXX: DInput Fehler KB: CreateDeviceEx()\n",
              "XXX: DSound Fehler: DirectSoundCreate()\n",
              "XXX: DSound Fehler: CreateSoundBuffer()\n", "XXX: DSound Fehler: Unlock()\n"})
            if (start.boxes.find(box) != std::string::npos) seen.insert(box);
    }
    ASSERT_LT(blocks, 1000) << "the start never got enough memory";

    // Every area's shortage was met and took its own way out.
    const std::set<std::string> expected = {
        "Spiel_Init: D3D failed \n",
        "Spiel_Init: DInput failed \n",
        "Spiel_Init: DSound failed \n",
        "Spiel_Init: D3D_Szene failed \n",
        "D3D_Init Fehler: Direct3DCreate9() failed\n",
        "D3D_Init Fehler: CreateDevice() failed \n",
        "Textur 0,0 konnte nicht geladen werden \n",
        "XXX: DInput Fehler: DInputCreateEx()\n",
        "XXX: DInput Fehler KB: CreateDeviceEx()\n",
        "XXX: DSound Fehler: DirectSoundCreate()\n",
        "XXX: DSound Fehler: CreateSoundBuffer()\n",
        "XXX: DSound Fehler: Unlock()\n",
    };
    EXPECT_EQ(seen, expected);
}

}  // namespace
