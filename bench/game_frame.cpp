// A whole busy frame of the headless game, as its main loop runs it: the
// message pump (clock, input, sound), the game step, every drawing pass, the
// head-up display and the present into the headless frame. Level 1, the ship
// sweeping left and right, firing lasers all the time and a rocket now and
// then. Each run starts a fresh game, plays 300 frames to fill the screen,
// then times frames 301 to 1300, the same frames every run: the time per
// iteration is the time per frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/spiel.h"
#include "app/winmain.h"
#include "base/frame_state.h"
#include "platform/headless.h"
#include "platform/window/window.h"
#include "render/umgebung.h"
#include "sim/schuesse.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kSpace = 0x39, kReturn = 0x1C, kTab = 0x0F, kLeft = 0xCB, kRight = 0xCD;
constexpr int kWarmFrames = 300, kTimedFrames = 1000;

// Tab starts level 1; then lasers all the time, a rocket every 150 frames and
// a turn every 120.
void play(uint32_t frame, void* /*context*/) {
    plat::headless::HeldInput& held = plat::headless::held_input();
    held = plat::headless::HeldInput{};
    if (frame == 1) held.keys[kTab] = 0x80;
    if (frame < 10) return;
    held.keys[kSpace] = 0x80;
    if (frame % 150 < 3) held.keys[kReturn] = 0x80;
    held.keys[(frame / 120) % 2 ? kLeft : kRight] = 0x80;
}

// A scratch directory with links to the data files next to this program.
struct DataDir {
    fs::path dir, old_cwd;
    DataDir() {
        old_cwd = fs::current_path();
        const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
        char pattern[] = "/tmp/sternhatz-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        dir = pattern;
        for (const auto& entry : fs::directory_iterator(bin)) {
            const std::string ext = entry.path().extension().string();
            if ((ext == ".bmp" || ext == ".wav" || ext == ".txt") &&
                entry.path().filename() != "Protokoll.txt")
                fs::create_symlink(entry.path(), dir / entry.path().filename());
        }
        fs::current_path(dir);
    }
    ~DataDir() {
        fs::current_path(old_cwd);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// One turn of the game's main loop.
void frame(int& frame_counter) {
    plat::Message message{};
    while (plat::message_peek(&message)) {
        plat::message_translate(&message);
        plat::message_dispatch(&message);
    }
    RunFrame(frame_counter);
}

void BM_BusyGameFrame(benchmark::State& state) {
    DataDir data;
    plat::headless::reset();
    plat::headless::add_frame_hook(play, nullptr);
    if (!plat::window_register_class({0x0003, WndProc, "Klassenname"})) std::abort();
    game_window = plat::window_create("Klassenname", "Sternhatz-2D Alpha-Version", 0, 0, 400, 300);
    quit_flag = 0;
    if (game_window == nullptr || Spiel_Init(nullptr) == 0) {
        state.SkipWithError("the game did not start");
        return;
    }
    Umgbng_init();
    int frame_counter = 0;
    for (int i = 0; i < kWarmFrames; ++i) frame(frame_counter);
    int most_shots = 0;
    for (auto _ : state) {
        frame(frame_counter);
        if (shot_count > most_shots) most_shots = shot_count;
    }
    if (quit_flag != 0) state.SkipWithError("the game ended");
    state.counters["most_shots"] = most_shots;
    Spiel_Deinit();
    plat::headless::reset();
}
BENCHMARK(BM_BusyGameFrame)->Iterations(kTimedFrames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
