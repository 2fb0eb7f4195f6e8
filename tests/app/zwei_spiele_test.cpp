// Two games in one process: WinMain runs twice over the headless backend
// with the same input, and the second game must play exactly as the first.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "base/frame_state.h"
#include "input/key_flags.h"
#include "math/rand.h"
#include "platform/headless.h"
#include "platform/input/input_script.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "sound/dsound.h"
#include "support/headless_run.h"
#include "world/level.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

// Tab loads level 1, then the ship fires and moves both ways and fires a rocket.
constexpr const char* kEingabe =
    "1 TAB\n"
    "3\n"
    "10 SPACE RIGHT\n"
    "60 SPACE LEFT RETURN\n"
    "120 SPACE\n"
    "200 SPACE RIGHT\n";
constexpr uint32_t kVergleichsframe = 260;
constexpr uint32_t kLetzterFrame = 300;

// The whole game state after one frame, to compare field by field.
struct Schnappschuss {
    std::vector<Objekt> objekte;
    std::vector<Partikel> partikel;
    std::vector<Laserschuss> schuesse;
    std::vector<int32_t> tasten;
    std::vector<int32_t> geraeusche;
    int level = 0, boss = 0, raketen_ = 0, waffe = 0, ende = 0, rate = 0;
    float tempo = 0;
    uint32_t zufall = 0;
    std::string level_datei;
};

Schnappschuss aufnehmen() {
    Schnappschuss s;
    s.objekte.assign(Objekte, Objekte + kObjektAnzahl);
    s.partikel.assign(Partikelfeld, Partikelfeld + kPartikelAnzahl);
    for (Schuss_Knoten* k = shot_list; k != nullptr; k = k->next) s.schuesse.push_back(*k->schuss);
    s.tasten.assign(key_flags, key_flags + kKeyFlagAnzahl);
    s.geraeusche.assign(sound_starts, sound_starts + kGeraeuschAnzahl);
    s.level = level_nr;
    s.boss = boss_slot;
    s.raketen_ = raketen;
    s.waffe = weapon_mode;
    s.ende = quit_flag;
    s.rate = framerate;
    s.tempo = speed_factor;
    s.zufall = rng::state();
    s.level_datei = level_name;
    return s;
}

// Byte for byte: the records are plain data, zero-initialised in the tables.
template <typename T>
bool gleich(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

struct Spiel {
    int ergebnis = -1;
    std::string protokoll;
    Schnappschuss bei_frame;
    bool aufgenommen = false;
};

void nach_dem_frame(void* context) {
    Spiel& spiel = *static_cast<Spiel*>(context);
    if (plat::headless::frame() == kVergleichsframe) {
        spiel.bei_frame = aufnehmen();
        spiel.aufgenommen = true;
    }
}

Spiel spielen(const testrun::ScratchDir& dir) {
    plat::headless::reset();
    plat::headless::config().window.close_at_frame = kLetzterFrame;
    inp::InputScript script;
    std::string error;
    EXPECT_TRUE(script.parse(kEingabe, "eingabe", &error)) << error;
    plat::headless::add_frame_hook(&inp::InputScript::frame_hook, &script);

    Spiel spiel;
    set_frame_end_hook(nach_dem_frame, &spiel);
    spiel.ergebnis = WinMain(nullptr, nullptr, nullptr, 0);
    set_frame_end_hook(nullptr, nullptr);
    plat::headless::reset();
    spiel.protokoll = dir.read("Protokoll.txt");
    return spiel;
}

TEST(TwoGames, TheSecondInTheSameProcessPlaysLikeTheFirst) {
    testrun::ScratchDir dir;
    const testrun::WorkIn work_in(dir);
    const Spiel erstes = spielen(dir);
    const Spiel zweites = spielen(dir);

    EXPECT_EQ(erstes.ergebnis, zweites.ergebnis);
    // The first game must have got somewhere for the comparison to mean much.
    ASSERT_NE(erstes.protokoll.find("Level geladen"), std::string::npos) << erstes.protokoll;
    ASSERT_NE(zweites.protokoll.find("Level geladen"), std::string::npos)
        << "Tab loaded nothing in the second game";
    EXPECT_EQ(zweites.protokoll, erstes.protokoll);

    ASSERT_TRUE(erstes.aufgenommen && zweites.aufgenommen);
    const Schnappschuss& a = erstes.bei_frame;
    const Schnappschuss& b = zweites.bei_frame;
    EXPECT_GT(a.schuesse.size() + a.geraeusche[0], 0u);  // the ship did fire
    EXPECT_TRUE(gleich(a.objekte, b.objekte));
    EXPECT_TRUE(gleich(a.partikel, b.partikel));
    EXPECT_TRUE(gleich(a.schuesse, b.schuesse));
    EXPECT_EQ(a.tasten, b.tasten);
    EXPECT_EQ(a.geraeusche, b.geraeusche);
    EXPECT_EQ(a.level, b.level);
    EXPECT_EQ(a.boss, b.boss);
    EXPECT_EQ(a.raketen_, b.raketen_);
    EXPECT_EQ(a.waffe, b.waffe);
    EXPECT_EQ(a.ende, b.ende);
    EXPECT_EQ(a.rate, b.rate);
    EXPECT_EQ(a.tempo, b.tempo);
    EXPECT_EQ(a.zufall, b.zufall);
    EXPECT_EQ(a.level_datei, b.level_datei);
}

}  // namespace
