// The heaviest frame the game can make at 1024 x 768, through its own passes:
// clear, the frame-rate line, 100 stars, 50 objects with a boss, 200 shots,
// 600 particles and the head-up display with eight rocket icons.
// Compare BM_HeaviestFrame with BM_Clear to see what the drawing costs.
// Time is the time a frame takes (what the player waits for).
// STERNHATZ_SPANS sets the kernels.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/frame_state.h"
#include "d3d/d3d_init.h"
#include "d3d/schrift.h"
#include "d3d/szene.h"
#include "platform/gfx/soft/device.h"
#include "render/interface.h"
#include "render/umgebung.h"
#include "render/welt.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "support/bmp_file.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

namespace fs = std::filesystem;

// A w x h 24-bit BMP: a coloured disc on black, so about a fifth of the
// texels are transparent, as the game's sprites are.
void write_sprite(const fs::path& path, int w, int h, uint32_t colour) {
    std::vector<uint32_t> rgb(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const float dx = (x + 0.5f) / w - 0.5f, dy = (y + 0.5f) / h - 0.5f;
            if (dx * dx + dy * dy > 0.25f) continue;
            rgb[size_t(h - 1 - y) * w + x] = colour;  // y counts from the bottom row
        }
    if (!write_bmp24(path, w, h, rgb)) std::abort();
}

struct Scene {
    fs::path dir, old_cwd;
    std::vector<Laserschuss> schuesse;
    std::vector<Schuss_Knoten> knoten;

    Scene() {
        old_cwd = fs::current_path();
        char pattern[] = "/tmp/sternhatz-bench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) std::abort();
        dir = pattern;
        struct {
            const char* name;
            int w, h;
        } files[] = {{"Bild1.bmp", 32, 32},    {"Bild4.bmp", 32, 32},  {"Bild10.bmp", 32, 32},
                     {"Bild11.bmp", 32, 32},   {"Bild12.bmp", 32, 32}, {"Bild20.bmp", 32, 32},
                     {"Bild23.bmp", 32, 32},   {"Bild30.bmp", 32, 32}, {"Bild45.bmp", 32, 32},
                     {"Bild48.bmp", 32, 32},   {"Bild18.bmp", 16, 24}, {"Bild14.bmp", 16, 24},
                     {"Bild16.bmp", 192, 128}, {"sun.bmp", 32, 32},    {"Bild64.bmp", 32, 32},
                     {"fireball.bmp", 32, 32}};
        uint32_t colour = 0x305070;
        for (const auto& f : files) write_sprite(dir / f.name, f.w, f.h, colour += 0x231507);
        fs::current_path(dir);

        if (gfx::failed(gfx::device_create(1024, 768, &d3d_device))) std::abort();
        Device_Grundzustand(d3d_device);
        if (gfx::failed(d3d_device->get_back_buffer(0, 0, 0, &text_surface))) std::abort();
        if (!Szene_init(d3d_device)) std::abort();
        Quad_erzeugen();
        Umgbng_init();
        speed_factor = 1.0f;

        // The player, 48 enemies spread over the field and the boss.
        for (Objekt& o : Objekte) o = Objekt{};
        for (int i = 0; i < kObjektAnzahl; ++i) {
            Objekt& o = Objekte[i];
            o.kind = i == 0 ? player : i == 49 ? boss : 2 + i % 3;
            o.size_x = o.size_z = 1;
            o.tex_row = i == 0 ? 0 : 1 + i % 3;
            o.pos = {-13.0f + float(i % 10) * 2.7f, 0, -9.0f + float(i / 10) * 4.0f};
            o.health = 10;
        }
        Objekte[49].size_x = 6;
        Objekte[49].size_z = 4;
        Objekte[49].tex_row = kZeileBoss;
        Objekte[49].pos = {-3, 0, -8};
        raketen = 8;

        schuesse.resize(200);
        knoten.resize(200);
        for (int i = 0; i < 200; ++i) {
            schuesse[i] =
                Laserschuss{i % 2,
                            10,
                            20,
                            i % 7,
                            {-13.5f + float(i % 20) * 1.4f, 0, -9.5f + float(i / 20) * 2.0f},
                            {0, 0, -1}};
            knoten[i] = Schuss_Knoten{&schuesse[i], i + 1 < 200 ? &knoten[i + 1] : nullptr};
        }
        shot_list = &knoten[0];

        for (int i = 0; i < kPartikelAnzahl; ++i) {
            Partikel& t = Partikelfeld[i];
            t = Partikel{};
            t.active = 1;
            t.fade = float(i % 10) / 10.0f;
            t.scale = {0.25f, 0.25f, 0.25f};
            t.pos = {-12.0f + float(i % 30) * 0.8f, 0, -9.0f + float(i / 30) * 0.9f};
        }
    }

    ~Scene() {
        shot_list = nullptr;
        raketen = 0;
        D3D_Release();
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }
};

void clear(gfx::Device* d) {
    d->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
}

void BM_Clear(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        clear(d3d_device);
        benchmark::DoNotOptimize(gfx::soft(d3d_device)->back_buffer()->pixels()[0]);
    }
}
BENCHMARK(BM_Clear)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

// One frame, in a function of its own so that a profiler can count it
// alone (callgrind --toggle-collect=draw_heaviest_frame).
[[gnu::noinline]] void draw_heaviest_frame() {
    clear(d3d_device);
    M_T(10, 20, 0, 255, 0, text_surface, "Framerate 50 fps");
    Umgbng_zeichnen();
    Objekte_zeichnen(d3d_device);
    Schuesse_zeichnen(d3d_device);
    Partikel_zeichnen(d3d_device);
    Interface_zeichnen(d3d_device);
    benchmark::DoNotOptimize(gfx::soft(d3d_device)->back_buffer()->pixels()[0]);
}

void BM_HeaviestFrame(benchmark::State& state) {
    Scene scene;
    const uint64_t rectangles_before = gfx::soft(d3d_device)->rectangle_quads();
    for (auto _ : state) draw_heaviest_frame();
    // Quads a frame drawn as one rectangle instead of two triangles.
    state.counters["rectangles"] =
        double(gfx::soft(d3d_device)->rectangle_quads() - rectangles_before) /
        double(state.iterations());
}
BENCHMARK(BM_HeaviestFrame)->Unit(benchmark::kMicrosecond)->UseRealTime()->MeasureProcessCPUTime();

// The passes one by one, without the clear: the depth test passes the same
// pixels again each time, since equal depths pass.
void BM_Pass(benchmark::State& state) {
    Scene scene;
    clear(d3d_device);
    Objekte_zeichnen(d3d_device);  // the camera
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: Umgbng_zeichnen(); break;
            case 1: Objekte_zeichnen(d3d_device); break;
            case 2: Schuesse_zeichnen(d3d_device); break;
            default: Partikel_zeichnen(d3d_device); break;
        }
    }
    static const char* names[] = {"stars", "objects", "shots", "particles"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_Pass)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
