// The object table: start-up contents, creation by kind, the field test, the
// explosion transition and the frame's object step.
#include <gtest/gtest.h>

#include "spielzustand.h"

namespace {

using ObjekteTest = SpielTest;

// Builds the record handed to Objekt_erstellen. Its size of 3.5 by 2.5, row 8 and column 4 match
// none of the values creation gives a known kind, so a test can tell a field that was set from one
// that was left alone.
Objekt Datensatz(int kind, float x, float z, int health = 10) {
    Objekt o{};
    o.kind = kind;
    o.pos = {x, 0, z};
    o.health = health;
    o.size_x = 3.5f;  // what the record carries; creation sets it by kind
    o.size_z = 2.5f;
    o.tex_row = 8;
    o.tex_col = 4;
    return o;
}

// Checks the table as the fixture's SetUp left it. The hunter's row 0 differs from the row 1 that
// creation by kind gives a hunter, so the start-up entry must not be expected to look like a
// created one.
TEST_F(ObjekteTest, StartUpHoldsThePlayerAndOneHunterDrawnAsThePlayer) {
    const Objekt& p = Objekte[0];
    EXPECT_EQ(p.kind, player);
    EXPECT_EQ(p.health, 100);
    EXPECT_EQ(p.pos.x, 0.0f);
    EXPECT_EQ(p.pos.z, 0.0f);
    const Objekt& h = Objekte[1];
    EXPECT_EQ(h.kind, hunter);
    EXPECT_EQ(h.health, 10);
    EXPECT_EQ(h.pos.x, -2.0f);
    EXPECT_EQ(h.pos.z, -10.0f);
    EXPECT_EQ(h.tex_row, 0);
    for (int slot = 2; slot < kObjektAnzahl; ++slot) EXPECT_EQ(Objekte[slot].kind, kind_free);
    EXPECT_EQ(shot_list, nullptr);
    EXPECT_EQ(shot_count, 0);
}

struct KindCase {
    int kind;
    float size_x, size_z;
    int tex_row;
};

TEST_F(ObjekteTest, CreationSetsSizeAndRowByKindAndAlwaysTheFirstFrame) {
    const KindCase cases[] = {
        {player, 1, 1, 0},    {hunter, 1, 1, 1},  {drifter, 1, 1, 2},
        {explosion, 1, 1, 3}, {boss, 6, 4, 5},    {medipack, 1, 1, 6},
        {gunner, 1, 1, 7},    {9, 3.5f, 2.5f, 8},  // an unknown kind keeps what its record carries
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        // With the table emptied for each case, slot 0 is the first free one and the checks can
        // read Objekte[0].
        Tisch_leeren();
        ASSERT_EQ(Objekt_erstellen(Datensatz(c.kind, 1, 2)), 1);
        EXPECT_EQ(Objekte[0].size_x, c.size_x);
        EXPECT_EQ(Objekte[0].size_z, c.size_z);
        EXPECT_EQ(Objekte[0].tex_row, c.tex_row);
        EXPECT_EQ(Objekte[0].tex_col, 0);
    }
}

TEST_F(ObjekteTest, CreationTakesTheFirstFreeSlotAndABossRecordsItsSlot) {
    Tisch_leeren();
    // Slots 0 to 6 and slot 8 are taken, which leaves 7 as a gap below a used slot. Creation has
    // to fill that gap, not append after the last used slot.
    for (int slot = 0; slot < 7; ++slot) Setze(slot, drifter, 0, 0);
    Setze(8, drifter, 0, 0);
    ASSERT_EQ(Objekt_erstellen(Datensatz(boss, 0, -12, 400)), 1);
    EXPECT_EQ(Objekte[7].kind, boss);
    EXPECT_EQ(boss_slot, 7);
}

TEST_F(ObjekteTest, FullTableRefusesAndChangesNothing) {
    // Using the slot number as x makes the records distinct, so an overwritten or shifted entry
    // would show.
    for (int slot = 0; slot < kObjektAnzahl; ++slot)
        Setze(slot, gunner, static_cast<float>(slot), 0);
    Log_leeren();
    EXPECT_EQ(Objekt_erstellen(Datensatz(boss, 0, 0)), 0);
    for (int slot = 0; slot < kObjektAnzahl; ++slot) {
        EXPECT_EQ(Objekte[slot].kind, gunner);
        EXPECT_EQ(Objekte[slot].pos.x, static_cast<float>(slot));
    }
    // A refused boss must not claim a slot either, so boss_slot keeps its reset value.
    EXPECT_EQ(boss_slot, -1);
    EXPECT_EQ(Log(), "");
}

TEST_F(ObjekteTest, CreationLogsKindPositionHealthAndVelocity) {
    Tisch_leeren();
    Log_leeren();
    Objekt_erstellen(Datensatz(player, 0, 5, 100));
    // The lines carry kind and position, then health and velocity. The player prints as 1.
    EXPECT_EQ(Log(),
              "-------------------------------\n"
              "Objekt erstellt\n"
              "1:0.000000,0.000000,5.000000\n"
              "100:0.000000,0.000000,0.000000\n"
              "-------------------------------\n");
}

TEST_F(ObjekteTest, OutOfFieldLooksAtZOnlyAndIncludesTheEdges) {
    const struct {
        float x, z;
        int out;
    } cases[] = {{0, 15, 0},      {0, -15, 0}, {0, 15.01f, 1},
                 {0, -15.01f, 1}, {100, 0, 0}, {-100, 14, 0}};
    for (const auto& c : cases) {
        // Only the position is set. Slot 3 is free after start-up, so the result does not depend
        // on a kind being present.
        Objekte[3].pos = {c.x, 0, c.z};
        EXPECT_EQ(Objekt_ausserhalb(3), c.out) << c.x << ", " << c.z;
    }
}

TEST_F(ObjekteTest, ExplodingKeepsPlaceAndSizeAndStartsTheAnimation) {
    Tisch_leeren();
    // The reference points into the table, so the checks below read the same slot after the call:
    // the object is converted in place.
    Objekt& o = Setze(4, boss, 2, -3, 50);
    o.vel = {0.05f, 0, 0.1f};
    o.timer = 77;
    o.tex_col = 2;
    Objekt_explodieren(4);
    EXPECT_EQ(o.kind, explosion);
    EXPECT_EQ(o.health, 1);
    EXPECT_EQ(o.tex_row, 3);
    EXPECT_EQ(o.tex_col, 0);
    EXPECT_EQ(o.timer, 0);
    EXPECT_EQ(o.vel.x, 0.0f);
    EXPECT_EQ(o.vel.z, 0.0f);
    EXPECT_EQ(o.pos.x, 2.0f);
    // A created explosion measures 1 by 1, but one that was a boss keeps 6 by 4.
    EXPECT_EQ(o.size_x, 6.0f);
    EXPECT_EQ(o.size_z, 4.0f);
}

TEST_F(ObjekteTest, ObjectStepCapsTheTimerAndSkipsFreeSlots) {
    Tisch_leeren();
    // The player starts at the cap of 100 and must stay there, while the hunter's 99 still counts
    // up by one.
    Setze(0, player, 0, 5).timer = 100;
    Objekt& free_slot = Objekte[2];
    free_slot.kind = kind_free;
    free_slot.timer = 42;
    // At z 40 the field test would set the flag, so a flag still at 0 shows that the slot was
    // skipped.
    free_slot.pos = {0, 0, 40};
    free_slot.out_of_field = 0;
    Objekt& hunter_slot = Setze(3, hunter, 0, 20);
    hunter_slot.timer = 99;

    Objekt_Schritt();
    EXPECT_EQ(Objekte[0].timer, 100);
    EXPECT_EQ(free_slot.timer, 42);
    EXPECT_EQ(free_slot.out_of_field, 0);
    // The hunter below the bottom line frees its own slot in its behaviour
    // step and still finishes the pass: field test and timer.
    EXPECT_EQ(hunter_slot.kind, kind_free);
    EXPECT_EQ(hunter_slot.out_of_field, 1);
    EXPECT_EQ(hunter_slot.timer, 100);
}

}  // namespace
