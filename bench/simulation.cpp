// One full simulation frame in a busy scene: the player firing, 49 enemies,
// 200 shots in flight, a full particle table. Measured: the player's keys,
// behaviour, movement and contact of every object, the particle step and the
// shot update with its hit tests and trails. The scene is put back between
// iterations, so every iteration runs the same frame; the cost of putting it
// back is measured alone and taken off:
//   frame = BM_Szene_und_Simulationsframe - BM_Szene_herstellen (medians, CPU).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/spiel.h"
#include "base/frame_state.h"
#include "input/key_flags.h"
#include "math/rand.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "sim/verhalten.h"
#include "world/level.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

struct Szene {
    Objekt objekte[kObjektAnzahl];
    Partikel partikel[kPartikelAnzahl];
    std::vector<Laserschuss> schuesse;
};

Objekt Objekt_bei(int kind, float x, float z, int health, float speed, int timer) {
    Objekt o{};
    o.kind = kind;
    o.pos = {x, 0, z};
    o.health = health;
    o.speed = speed;
    o.timer = timer;
    o.size_x = kind == boss ? 6.0f : 1.0f;
    o.size_z = kind == boss ? 4.0f : 1.0f;
    o.tex_row = kind;
    return o;
}

Szene Szene_bauen() {
    Szene s{};
    s.objekte[0] = Objekt_bei(player, 0, 7, 1000, 0, 12);
    s.objekte[1] = Objekt_bei(boss, -3, -13, 2000, 0.02f, 20);
    // 48 enemies on a grid in the upper half, none touching another.
    const int kinds[] = {hunter, gunner, drifter, hunter, medipack, gunner};
    for (int i = 0; i < 48; ++i) {
        const float x = -13.0f + static_cast<float>(i % 12) * 2.2f;
        const float z = -8.0f + static_cast<float>(i / 12) * 2.5f;
        // Every third one falls to a single laser.
        s.objekte[2 + i] = Objekt_bei(kinds[i % 6], x, z, i % 3 == 0 ? 10 : 30, 0.03f, i * 2 % 40);
    }
    // Half the table of particles mid-life, half near its end.
    for (int i = 0; i < kPartikelAnzahl; ++i) {
        Partikel& p = s.partikel[i];
        p.active = 1;
        p.lifetime = 18 + i % 8;
        p.age = i % 2 == 0 ? 5.0f : static_cast<float>(p.lifetime) - 0.5f;
        p.fade = 1.0f - p.age / static_cast<float>(p.lifetime);
        p.scale = {0.25f, 0.25f, 0.25f};
        p.pos = {static_cast<float>(i % 28) - 14.0f, 0, static_cast<float>(i % 30) - 15.0f};
        p.vel = {0.01f, -0.02f, 0.03f};
    }
    // 100 player shots going up and 100 enemy shots going down, spread over
    // the field; every tenth is a rocket.
    for (int i = 0; i < 200; ++i) {
        Laserschuss l{};
        const bool spieler = i % 2 == 0;
        l.kind = i % 10 == 0 ? 1 : 0;
        l.damage = spieler ? 10 : 5;
        l.age = 20 + i % 80;
        l.owner = spieler ? 0 : 2 + i % 48;
        l.pos = {-13.5f + static_cast<float>(i % 27), 0, -9.0f + static_cast<float>(i % 19)};
        l.dir = {0, 0, spieler ? -0.1f : 0.1f};
        s.schuesse.push_back(l);
    }
    return s;
}

void Szene_herstellen(const Szene& s) {
    Schuesse_zuruecksetzen();
    Schuss_Knoten** ende = &shot_list;
    for (const Laserschuss& l : s.schuesse) {
        *ende = new Schuss_Knoten{new Laserschuss(l), nullptr};
        ende = &(*ende)->next;
        ++shot_count;
    }
    std::memcpy(static_cast<void*>(Objekte), s.objekte, sizeof Objekte);
    std::memcpy(static_cast<void*>(Partikelfeld), s.partikel, sizeof Partikelfeld);
}

// The game steps of a frame, then the shot update that follows the object pass.
void Simulationsschritt() {
    Spielschritt();
    Schuesse_bewegen();
}

void Vorbereiten() {
    Spiel_zuruecksetzen();
    Objekte_initialisieren();
    key_flags[kTasteLaser] = 1;
    key_flags[kTasteRechts] = 1;
    std::strcpy(level_name, "level1.txt");
}

void Aufraeumen() { Schuesse_zuruecksetzen(); }

// Putting the scene back, alone: to be taken off the next figure.
void BM_Szene_herstellen(benchmark::State& state) {
    Vorbereiten();
    const Szene szene = Szene_bauen();
    for (auto _ : state) {
        Szene_herstellen(szene);
        rng::reset();
        benchmark::DoNotOptimize(shot_count);
    }
    Aufraeumen();
}

// Putting the scene back, then one frame.
void BM_Szene_und_Simulationsframe(benchmark::State& state) {
    Vorbereiten();
    const Szene szene = Szene_bauen();
    for (auto _ : state) {
        Szene_herstellen(szene);
        rng::reset();
        Simulationsschritt();
        benchmark::DoNotOptimize(shot_count);
    }
    // What one frame does in this scene.
    Szene_herstellen(szene);
    rng::reset();
    Simulationsschritt();
    int partikel = 0;
    for (const Partikel& p : Partikelfeld) partikel += p.active;
    int objekte = 0;
    int explosionen = 0;
    for (const Objekt& o : Objekte) {
        objekte += o.kind != kind_free;
        explosionen += o.kind == explosion;
    }
    state.counters["explosions_after"] = explosionen;
    state.counters["shots_after"] = shot_count;
    state.counters["particles_after"] = partikel;
    state.counters["objects_after"] = objekte;
    Aufraeumen();
}

BENCHMARK(BM_Szene_herstellen)->Unit(benchmark::kMicrosecond)->Repetitions(10);
BENCHMARK(BM_Szene_und_Simulationsframe)->Unit(benchmark::kMicrosecond)->Repetitions(10);

}  // namespace

BENCHMARK_MAIN();
