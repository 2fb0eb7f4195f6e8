/*
 * Drives Objekt_steuern for one slot at a time and checks the velocity, timer, kind and shots it
 * leaves behind. The player always sits in slot 0 as the target. Steering reads and resets the
 * timer but does not count it, so the tests preset it where an action is due; Objekt_Schritt, used
 * in a single test, also counts and moves. Rows that count shots need the whole state reset, not
 * just the object table emptied.
 */
#include "sim/verhalten.h"

#include <gtest/gtest.h>

#include "../world/spielzustand.h"

namespace {

using VerhaltenTest = SpielTest;

TEST_F(VerhaltenTest, HunterSlidesTowardThePlayerAndFiresFromItsLowerEdge) {
    Tisch_leeren();
    Setze(0, player, 3, 8, 100);
    Objekt& h = Setze(1, hunter, 0, -5, 10, 0.05f);
    h.timer = 29;
    Objekt_steuern(1);
    EXPECT_EQ(h.vel.x, 0.05f);
    EXPECT_EQ(h.vel.z, 0.05f);
    EXPECT_EQ(shot_count, 0);

    h.timer = 30;
    Objekt_steuern(1);
    EXPECT_EQ(h.timer, 0);
    ASSERT_EQ(shot_count, 1);
    // The shot starts at the middle of the hunter's width, 0 + 0.5, and half a unit below its
    // lower edge: -5 + 1 + 0.5 = -3.5.
    const Laserschuss& s = Schuss(0);
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.damage, 5);
    EXPECT_EQ(s.owner, 1);
    EXPECT_EQ(s.dir.z, 0.1f);
    EXPECT_EQ(s.pos.x, 0.5f);
    EXPECT_FLOAT_EQ(s.pos.z, -3.5f);
}

TEST_F(VerhaltenTest, SteeringAndFiringNeedThePlayerBelow) {
    // The timer is preset to 100, so position alone decides. Measured as player z minus enemy z,
    // the hunter fires at 15 but not at 15.5, where it still slides sideways; the gunner fires at
    // 16, not at 16.5. The boss lines up centres instead of edges: -2.5 + 3 equals 0 + 0.5, which
    // fits a width of 6.
    struct Fall {
        const char* name;
        int kind;
        float ox, oz;
        float px, pz;
        float vx;
        int schuesse;
    };
    // clang-format off
    const Fall faelle[] = {
        {"Jaeger links", hunter, 5, 0, 3, 8, -0.05f, 1},
        {"Jaeger gleiche Kante", hunter, 3, 0, 3, 8, 0.0f, 1},
        {"Jaeger vorbei", hunter, 0, 8, 3, 8, 0.0f, 0},
        {"Jaeger ausser Reichweite", hunter, 0, -7.5f, 3, 8, 0.05f, 0},
        {"Jaeger genau 15", hunter, 0, -7, 3, 8, 0.05f, 1},
        {"Schuetze", gunner, 0, -8, 3, 8, 0.0f, 1},
        {"Schuetze ausser Reichweite", gunner, 0, -8.5f, 3, 8, 0.0f, 0},
        {"Schuetze vorbei", gunner, 0, 9, 3, 8, 0.0f, 0},
        {"Boss Mitten gleich", boss, -2.5f, -10, 0, 8, 0.0f, 3},
        {"Boss rechts", boss, -2, -10, 0, 8, -0.05f, 3},
        {"Boss ausser Reichweite", boss, -2, -12.5f, 0, 8, -0.05f, 0},
        {"Boss vorbei", boss, 5, 9, 0, 8, 0.0f, 0},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Spielzustand_zuruecksetzen();
        Tisch_leeren();
        Setze(0, player, f.px, f.pz, 100);
        Setze(1, f.kind, f.ox, f.oz, 100, 0.05f).timer = 100;
        Objekt_steuern(1);
        EXPECT_EQ(Objekte[1].vel.x, f.vx);
        EXPECT_EQ(shot_count, f.schuesse);
        EXPECT_EQ(Objekte[1].timer, f.schuesse > 0 ? 0 : 100);
    }
}

TEST_F(VerhaltenTest, CadenceScalesWithSpeedFactorUnderTheTimerCap) {
    // The rows fit a base wait divided by speed_factor: 30 for hunter and boss, 25 for gunner, 10
    // for drifter, 3 for explosion. 30 / 0.3 is 100, which the timer can reach; 30 / 0.29 is about
    // 103, beyond its cap, so the hunter would never fire. For drifter and explosion the action is
    // a picture step.
    struct Fall {
        int kind;
        float speed;
        bool handelt;
    };
    // clang-format off
    const Fall faelle[] = {
        {hunter, 0.29f, false}, {hunter, 0.3f, true},    {boss, 0.29f, false},  {boss, 0.3f, true},
        {gunner, 0.24f, false}, {gunner, 0.25f, true},   {drifter, 0.09f, false}, {drifter, 0.1f, true},
        {explosion, 0.02f, false}, {explosion, 0.03f, true},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.kind << " " << f.speed);
        Spielzustand_zuruecksetzen();
        Tisch_leeren();
        Setze(0, player, 0, 5, 100);
        Setze(1, f.kind, 0, -5, 100).timer = 100;
        speed_factor = f.speed;
        Objekt_steuern(1);
        EXPECT_EQ(Objekte[1].timer, f.handelt ? 0 : 100);
    }
}

TEST_F(VerhaltenTest, OutOfRangeEnemyFiresInFirstFrameInRange) {
    Tisch_leeren();
    Setze(0, player, 0, 9 - 1, 100);
    Setze(1, gunner, 0, -8.25f, 10, 0.1f).timer = 98;  // 16.25 above the player
    int erster_schuss = -1;
    // The timer gets from 98 to its cap before the gunner is in range. The limit of 60 frames ends
    // the loop if no shot comes, leaving -1.
    for (int frame = 1; frame <= 60 && erster_schuss < 0; ++frame) {
        Objekt_Schritt();
        if (shot_count > 0) erster_schuss = frame;
    }
    // The timer stops at 100 while the gunner is out of range; after three
    // moves it is 15.95 above the player and fires at once.
    EXPECT_EQ(erster_schuss, 4);
    EXPECT_EQ(Objekte[1].timer, 1);  // reset by the shot, then counted by the step
}

TEST_F(VerhaltenTest, BossKeepsItsDistance) {
    // Above a distance of 12 the boss advances, from 11 to 12 it holds, below 11 it retreats
    // unless it is already at z = -11. The holding band is far wider than one move of 0.04, so the
    // boss can come to rest in it.
    struct Fall {
        float boss_z;
        float player_z;
        float vz;
    };
    // clang-format off
    const Fall faelle[] = {
        {-10, 8, 0.04f},    // 18 below: advance
        {-4, 8, 0.0f},      // exactly 12: hold
        {-3.5f, 8, 0.0f},   // between 11 and 12: hold
        {-3, 8, 0.0f},      // exactly 11: hold
        {-2, 8, -0.04f},    // 10: retreat
        {-11, -5, 0.0f},    // too close but already at the floor
        {-10.9f, -5, -0.04f},
        {5, 2, -0.04f},     // player above: retreats all the same
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.boss_z << " " << f.player_z);
        Tisch_leeren();
        Setze(0, player, 0, f.player_z, 100);
        Setze(1, boss, -2.5f, f.boss_z, 500, 0.04f);
        Objekt_steuern(1);
        EXPECT_EQ(Objekte[1].vel.z, f.vz);
    }
}

TEST_F(VerhaltenTest, BossVolleyIsRocketThenTwoLasers) {
    Tisch_leeren();
    Setze(0, player, 0, 8, 100);
    Setze(7, boss, -3, -10, 500).timer = 30;
    Objekt_steuern(7);
    ASSERT_EQ(shot_count, 3);
    // The rocket leaves from the boss's centre, -3 + 3 = 0, and the lasers follow half a unit to
    // either side. Shots are listed in firing order.
    const float erwartet_x[] = {0.0f, -0.5f, 0.5f};
    for (int i = 0; i < 3; ++i) {
        const Laserschuss& s = Schuss(i);
        EXPECT_EQ(s.kind, i == 0 ? 1 : 0);
        EXPECT_EQ(s.damage, i == 0 ? 25 : 5);
        EXPECT_EQ(s.owner, 7);
        EXPECT_EQ(s.pos.x, erwartet_x[i]);
        EXPECT_FLOAT_EQ(s.pos.z, -10 + 0.25f + 4 + 0.5f);
    }
}

TEST_F(VerhaltenTest, LeavingAtTheBottomFreesTheSlot) {
    // The limit is inclusive: 15 frees the slot, 14.99 does not. Player and explosion are exempt;
    // an explosion frees its slot after its last picture.
    struct Fall {
        int kind;
        float z;
        bool frei;
    };
    // clang-format off
    const Fall faelle[] = {
        {hunter, 15, true},    {hunter, 14.99f, false}, {gunner, 15, true}, {drifter, 16, true},
        {medipack, 15, true},  {boss, 15, true},        {player, 20, false}, {explosion, 20, false},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.kind << " " << f.z);
        Tisch_leeren();
        Setze(0, player, 0, 8, 100);
        Setze(1, f.kind, 0, f.z, 10, 0.1f);
        Objekt_steuern(1);
        EXPECT_EQ(Objekte[1].kind == kind_free, f.frei);
    }
}

TEST_F(VerhaltenTest, DrifterEntersAtFixedPaceAndCyclesThreeFrames) {
    Tisch_leeren();
    Setze(0, player, 0, 8, 100);
    // Above z = -12 the drifter moves at 0.1 whatever its own speed; with the 0 given here it
    // would otherwise never reach the line.
    Objekt& d = Setze(1, drifter, 0, -12.01f, 10, 0.0f);
    Objekt_steuern(1);
    EXPECT_EQ(d.vel.z, 0.1f);
    d.pos.z = -12;
    Objekt_steuern(1);
    EXPECT_EQ(d.vel.z, 0.0f);  // its own speed from the line on: it hovers

    int frames[7];
    for (int& f : frames) {
        d.timer = 10;
        Objekt_steuern(1);
        EXPECT_EQ(d.timer, 0);
        f = d.tex_col;
    }
    const int erwartet[7] = {1, 2, 0, 1, 2, 0, 1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(frames[i], erwartet[i]);
}

TEST_F(VerhaltenTest, ExplosionGrowsAboutItsCentreAndEndsAfterFiveSteps) {
    Tisch_leeren();
    Setze(0, player, 0, 8, 100);
    Objekt& e = Setze(1, boss, -3, -10, 0);
    Objekt_explodieren(1);
    float mitte_x = e.pos.x + e.size_x / 2;
    for (int schritt = 1; schritt <= 5; ++schritt) {
        SCOPED_TRACE(schritt);
        // Growing by a tenth moves the corner back by a twentieth of the old width, so the centre
        // stays: a width of 2 becomes 2.2 with its left edge 0.1 further left. The fifth step
        // still grows before the slot is freed.
        const float breite = e.size_x;
        e.timer = 3;
        Objekt_steuern(1);
        EXPECT_EQ(e.tex_col, schritt);
        EXPECT_FLOAT_EQ(e.size_x, breite * 1.1f);
        EXPECT_NEAR(e.pos.x + e.size_x / 2, mitte_x, 1e-5f);
        EXPECT_EQ(e.vel.x, 0.0f);
        EXPECT_EQ(e.kind, schritt < 5 ? explosion : kind_free);
    }
    // Between steps nothing changes.
    Setze(2, explosion, 0, 0, 1).timer = 2;
    Objekt_steuern(2);
    EXPECT_EQ(Objekte[2].tex_col, 0);
    EXPECT_EQ(Objekte[2].size_x, 1.0f);
}

}  // namespace
