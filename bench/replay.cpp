// What recording a replay costs a frame. A frame reads, through the
// platform layer, what the game reads: one pump, the clock twice, keyboard,
// mouse and controller; the held keys change every tenth frame. Measured
// with recording off and on (into /dev/null, so the disk does not count).
// Every 50th frame the recording also writes a state check, measured alone
// on a full scene:
//   cost per frame = BM_Frame_Lesen/1 - BM_Frame_Lesen/0 + BM_Zustandspruefung / 50
#include "platform/replay/replay.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/replay_state.h"
#include "platform/headless.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "world/objekte.h"

namespace {

intptr_t Fensterprozedur(plat::Window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return plat::window_default_proc(w, m, wp, lp);
}

void BM_Frame_Lesen(benchmark::State& state) {
    plat::headless::reset();
    plat::headless::config().input.controllers = 1;
    plat::window_register_class({0, Fensterprozedur, "Bank"});
    plat::Window* window = plat::window_create("Bank", "Bank", 0, 0, 400, 300);
    std::string error;
    // A regular file: the recording refuses devices such as /dev/null.
    const std::string path = std::filesystem::temp_directory_path() / "sternhatz-bench.replay";
    if (state.range(0) == 1 && !plat::replay::record(path.c_str(), "bench", nullptr, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    inp::Input* input = nullptr;
    inp::input_create(nullptr, inp::kVersion, &input);
    inp::Device* devices[3] = {};
    inp::input_create_device(input, inp::kGuidSysKeyboard, &devices[0]);
    inp::input_create_device(input, inp::kGuidSysMouse, &devices[1]);
    inp::input_create_device(input, plat::headless::controller_guid(0), &devices[2]);
    const inp::DataFormat formats[3] = {inp::kFormatKeyboard, inp::kFormatMouse,
                                        inp::kFormatJoystick};
    for (int i = 0; i < 3; ++i) {
        inp::device_set_data_format(devices[i], formats[i]);
        inp::device_set_cooperative_level(devices[i], window,
                                          inp::kCoopNonExclusive | inp::kCoopForeground);
        inp::device_acquire(devices[i]);
    }
    uint8_t keys[256];
    inp::MouseState mouse;
    inp::JoyState joy;
    uint32_t frame = 0;
    for (auto _ : state) {
        ++frame;
        plat::headless::held_input().keys[0x39] = (frame / 10) % 2 ? 0x80 : 0;
        plat::Message message;
        while (plat::message_peek(&message)) plat::message_dispatch(&message);
        benchmark::DoNotOptimize(plat::ticks_ms());
        inp::device_get_state(devices[0], sizeof keys, keys);
        inp::device_get_state(devices[1], sizeof mouse, &mouse);
        inp::device_poll(devices[2]);
        inp::device_get_state(devices[2], sizeof joy, &joy);
        if (frame % 25 == 0) benchmark::DoNotOptimize(plat::ticks_ms());
        benchmark::DoNotOptimize(keys);
    }
    plat::replay::finish();
    std::filesystem::remove(path);
    for (inp::Device* device : devices) inp::device_release(device);
    inp::input_release(input);
}
BENCHMARK(BM_Frame_Lesen)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond)->Repetitions(5);

// A full table: 50 objects, 600 particles, 200 shots.
void BM_Zustandspruefung(benchmark::State& state) {
    Objekte_initialisieren();
    for (int i = 1; i < kObjektAnzahl; ++i) {
        Objekt o{};
        o.kind = 2 + i % 6;
        o.pos = {float(i % 10) - 5, 0, float(i / 10) - 10};
        Objekte[i] = o;
    }
    for (int i = 0; i < kPartikelAnzahl; ++i) Partikelfeld[i].active = 1;
    for (int i = 0; i < 200; ++i) Laserschuss_erzeugen({float(i % 20), 0, 0}, {0, 0, -1}, 10, 0, 0);
    std::string words;
    for (auto _ : state) {
        words.clear();
        replay_state_check(&words);
        benchmark::DoNotOptimize(words.data());
    }
    state.counters["bytes"] = double(words.size());
}
BENCHMARK(BM_Zustandspruefung)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
