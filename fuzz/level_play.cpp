// libFuzzer target: any bytes as "level1.txt", loaded and played. The game
// starts once, over the headless backend in a scratch folder holding links to
// its images and sounds (from the folder of this executable) and a small
// display mode; each input is then loaded by the level-1 key and played for a
// few frames with the laser and rockets firing and the ship moving, every
// frame drawn and presented as in the game. No other level file is there, so
// a fallen boss leaves the fuzzed level in play.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/spiel.h"
#include "app/winmain.h"
#include "base/frame_state.h"
#include "base/log.h"
#include "fuzz/fuzz_hilfen.h"
#include "platform/headless.h"
#include "platform/input/keys.h"
#include "render/umgebung.h"
#include "sim/partikel.h"
#include "world/level.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 8;  // the first presses Tab

fs::path ordner;
fs::path heimat;  // libFuzzer's own folder: its relative corpus and artifact paths

void einrichten() {
    const fs::path bin = fuzzhilfe::programmordner();
    fuzzhilfe::daten_pruefen("level_play", bin);
    char muster[] = "/tmp/sternhatz-fuzz-level-XXXXXX";
    if (mkdtemp(muster) == nullptr) std::abort();
    ordner = muster;
    for (const auto& eintrag : fs::directory_iterator(bin)) {
        const std::string ext = eintrag.path().extension().string();
        if (ext == ".bmp" || ext == ".wav")
            fs::create_symlink(eintrag.path(), ordner / eintrag.path().filename());
    }
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(ordner, ec);
    });
    heimat = fs::current_path();
    if (chdir(ordner.c_str()) != 0) std::abort();

    plat::headless::reset();
    // The smallest screen the game takes: the same code paths, 40% of the pixels.
    plat::headless::config().graphics.adapters[0].modes = {{640, 480, 60, gfx::kFmtR5G6B5}};
    if (!plat::window_register_class({0x0003, WndProc, "Klassenname"})) std::abort();
    game_window = plat::window_create("Klassenname", "Sternhatz-2D Alpha-Version", 0, 0, 400, 300);
    if (game_window == nullptr) std::abort();
    quit_flag = 0;
    if (Spiel_Init(nullptr) != 1) {
        std::fprintf(stderr, "level_play: the game does not start in %s\n", ordner.c_str());
        std::abort();
    }
    Umgbng_init();
    // The log lines are formatted for real, then thrown away.
    std::fclose(log_file);
    log_file = std::fopen("/dev/null", "w");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    static const bool bereit = (einrichten(), true);
    (void)bereit;
    // The game's files are in the scratch folder; libFuzzer's are not.
    if (chdir(ordner.c_str()) != 0) std::abort();

    if (!fuzzhilfe::schreiben("level1.txt", daten, groesse)) std::abort();

    // Every input starts from the same state: no level, no particles.
    Level_zuruecksetzen();
    for (Partikel& p : Partikelfeld) p.active = 0;
    speed_factor = 1.0f;
    int frame_counter = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        plat::headless::HeldInput& held = plat::headless::held_input();
        held = plat::headless::HeldInput{};
        if (frame == 0) {
            held.keys[inp::kKeyTab] = inp::kKeyHeld;
        } else {
            held.keys[inp::kKeySpace] = inp::kKeyHeld;
            held.keys[inp::kKeyReturn] = inp::kKeyHeld;
            held.keys[frame % 4 < 2 ? inp::kKeyLeft : inp::kKeyRight] = inp::kKeyHeld;
        }
        quit_flag = 0;
        RunFrame(frame_counter);
        if (quit_flag != 0) std::abort();  // no frame of a loaded level may fail
    }
    if (chdir(heimat.c_str()) != 0) std::abort();
    return 0;
}
