/*
 * Triggers game events with the sounds loaded and checks how often each sound slot starts and at
 * what volume. The start counters run on from case to case, so each case compares them with a
 * snapshot taken just before its event. Volumes also persist in the slots, which makes the order
 * of the cases part of the test.
 */
#include <gtest/gtest.h>

#include <functional>

#include "../world/spielzustand.h"
#include "sim/treffer.h"
#include "sound/dsound.h"

namespace {

// With the game's three sounds loaded: which slot each event starts, and at
// which volume.
class GeraeuschTest : public SpielTest {
protected:
    void SetUp() override {
        SpielTest::SetUp();
        const auto alt = std::filesystem::current_path();
        std::filesystem::current_path(STERNHATZ_BIN_DIR);
        const int ok = DSound_Init(nullptr);
        // The old working directory is restored before the result is asserted, so a failed start
        // does not leave the process in the other folder.
        std::filesystem::current_path(alt);
        ASSERT_EQ(ok, 1);
    }
    void TearDown() override {
        DSound_reset();
        SpielTest::TearDown();
    }
};

int32_t Lautstaerke(int slot) {
    // No case expects a volume of 1, so a query that writes nothing cannot pass as a match.
    int32_t v = 1;
    sound_slots[slot]->get_volume(&v);
    return v;
}

TEST_F(GeraeuschTest, EachEventStartsItsSlotAtItsVolume) {
    struct Fall {
        const char* name;
        std::function<void()> ereignis;
        int starts[3];
        int slot;  // whose volume is checked, -1 none
        int32_t volume;
    };
    // Slot 1 goes -500, 0, -500: each volume is one the event itself set.
    // clang-format off
    const Fall faelle[] = {
        {"Laser", [] { Laserschuss_erzeugen({0, 0, 0}, {0, 0, 0.1f}, 5, 3, 0); }, {1, 0, 0}, 0, -1200},
        {"Rakete", [] { Laserschuss_erzeugen({0, 0, 0}, {0, 0, 0.1f}, 25, 3, 1); }, {0, 0, 1}, 2, -1000},
        {"Treffer zerstoert",
         [] {
             Setze(1, hunter, 0, 0, 10);
             Treffer_pruefen(Laserschuss{0, 10, 20, 0, {0.5f, 0, 0.5f}, {0, 0, -0.1f}});
         },
         {0, 1, 0}, 1, -500},
        {"Zusammenstoss, beide explodieren",
         [] {
             Setze(0, player, 0, 0, 10);
             Setze(1, hunter, 0.5f, 0, 10);
             Objekt_bewegen(0);
         },
         {0, 2, 0}, 1, 0},
        {"Rakete schlaegt ein",
         [] {
             // 100 damage against 500 does not destroy the boss, so slot 1 is started by the
             // rocket's impact itself.
             Setze(1, boss, 0, 0, 500);
             Treffer_pruefen(Laserschuss{1, 100, 20, 0, {0.5f, 0, 0.5f}, {0, 0, -0.1f}});
         },
         {0, 1, 0}, 1, -500},
        {"Laser ohne Folgen",
         [] {
             Setze(1, hunter, 0, 0, 10);
             Treffer_pruefen(Laserschuss{0, 5, 20, 0, {0.5f, 0, 0.5f}, {0, 0, -0.1f}});
         },
         {0, 0, 0}, -1, 0},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Tisch_leeren();
        const int32_t vorher[3] = {sound_starts[0], sound_starts[1], sound_starts[2]};
        f.ereignis();
        for (int s = 0; s < 3; ++s) EXPECT_EQ(sound_starts[s] - vorher[s], f.starts[s]) << s;
        if (f.slot >= 0) {
            EXPECT_EQ(Lautstaerke(f.slot), f.volume);
        }
    }
}

}  // namespace
