// A whole busy frame of the headless game, as its main loop runs it: the
// message pump (clock, input, sound), the game step, every drawing pass, the
// head-up display and the present into the headless frame, in the busy game
// of support/busy_play.h (level 1, moving, lasers and rockets). Each
// run starts a fresh game, plays 300 frames to fill the screen, then times
// frames 301 to 1300, the same frames every run: the time per iteration is
// the time per frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/spiel.h"
#include "app/winmain.h"
#include "base/frame_state.h"
#include "platform/headless.h"
#include "platform/window/window.h"
#include "render/umgebung.h"
#include "sim/schuesse.h"
#include "support/busy_play.h"
#include "support/headless_run.h"

namespace {

constexpr int kWarmFrames = 300, kTimedFrames = 1000;

void play(uint32_t frame, void* /*context*/) { testrun::hold_busy_play_keys(frame); }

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
    testrun::ScratchDir data;
    const std::filesystem::path old_cwd = std::filesystem::current_path();
    std::filesystem::current_path(data.path());
    plat::headless::reset();
    plat::headless::add_frame_hook(play, nullptr);
    if (!plat::window_register_class({0x0003, WndProc, "Klassenname"})) std::abort();
    game_window = plat::window_create("Klassenname", "Sternhatz-2D Alpha-Version", 0, 0, 400, 300);
    quit_flag = 0;
    if (game_window == nullptr || Spiel_Init(nullptr) == 0) {
        state.SkipWithError("the game did not start");
        plat::headless::reset();
        std::filesystem::current_path(old_cwd);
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
    std::filesystem::current_path(old_cwd);
}
BENCHMARK(BM_BusyGameFrame)
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
