/*
 * Drives the player's frame steps one at a time: keys to velocity, velocity to position, fire keys
 * to shots, and contact between objects. Input is placed in globals such as key_flags, Objekte and
 * speed_factor, and results are read back from the object table, the shot list and the rocket
 * stock. Because these globals outlast a call, the table-driven tests set up what a case depends
 * on before running it. Movement needs Bewegungstasten before each Objekt_bewegen, since the move
 * clears the velocity that the keys set.
 */
#include <gtest/gtest.h>

#include <climits>

#include "spielzustand.h"

namespace {

using SpielerTest = SpielTest;

// The two axes are independent, and on each axis one key overrides the other: down beats up and
// left beats right. With all four held the velocity is therefore (-0.1, 0.1), not zero.
TEST_F(SpielerTest, MovementKeysSetVelocityLaterKeyWins) {
    struct Fall {
        int oben, unten, rechts, links;
        float vx, vz;
    };
    // clang-format off
    const Fall faelle[] = {
        {0, 0, 0, 0, 0.0f, 0.0f},   {1, 0, 0, 0, 0.0f, -0.1f}, {0, 1, 0, 0, 0.0f, 0.1f},
        {1, 1, 0, 0, 0.0f, 0.1f},   {0, 0, 1, 0, 0.1f, 0.0f},  {0, 0, 0, 1, -0.1f, 0.0f},
        {0, 0, 1, 1, -0.1f, 0.0f},  {1, 1, 1, 1, -0.1f, 0.1f},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        // No move runs in this test to clear the velocity, so it is zeroed by hand. Otherwise the
        // previous case's value could leak into a case where no key sets that axis.
        Objekte[0].vel = {0, 0, 0};
        key_flags[kTasteOben] = f.oben;
        key_flags[kTasteUnten] = f.unten;
        key_flags[kTasteRechts] = f.rechts;
        key_flags[kTasteLinks] = f.links;
        Bewegungstasten();
        EXPECT_EQ(Objekte[0].vel.x, f.vx) << f.oben << f.unten << f.rechts << f.links;
        EXPECT_EQ(Objekte[0].vel.z, f.vz) << f.oben << f.unten << f.rechts << f.links;
    }
}

TEST_F(SpielerTest, HoldingRightMovesFiveUnitsInFiftyFramesAndStopsAtTheEdge) {
    Tisch_leeren();
    Setze(0, player, 0, 0, 100);
    key_flags[kTasteRechts] = 1;
    // The key stays down, but the velocity has to be set again in each round because the move
    // clears it. 50 steps of 0.1 give 5, within a tolerance for the rounding that adds up in
    // float.
    for (int i = 0; i < 50; ++i) {
        Bewegungstasten();
        Objekt_bewegen(0);
    }
    EXPECT_NEAR(Objekte[0].pos.x, 5.0f, 1e-4f);
    EXPECT_EQ(Objekte[0].vel.x, 0.0f);  // cleared after every move

    // Starts beyond the right limit, so the step towards 13.6 has to end at 13.
    Objekte[0].pos.x = 13.5f;
    Bewegungstasten();
    Objekt_bewegen(0);
    EXPECT_EQ(Objekte[0].pos.x, 13.0f);

    // The speed factor scales the step, not the key velocity's setting here: 0.1 times 2 moves the
    // player from 0 to 0.2.
    speed_factor = 2.0f;
    Objekte[0].pos.x = 0;
    Bewegungstasten();
    Objekt_bewegen(0);
    EXPECT_FLOAT_EQ(Objekte[0].pos.x, 0.2f);
}

// The player is held to x -14 to 13 and z -10 to 8. The drifter and the explosion keep their z of
// -20 and 20 and are limited in x, and the boss keeps even x -30.
TEST_F(SpielerTest, FieldClampsByKind) {
    struct Fall {
        int kind;
        float x, z;
        float erwartet_x, erwartet_z;
    };
    // clang-format off
    const Fall faelle[] = {
        {player, -20, -12, -14, -10},  {player, 20, 8.5f, 13, 8},  {drifter, -20, -20, -14, -20},
        {explosion, 13.5f, 20, 13, 20}, {medipack, 14, 0, 13, 0},   {boss, -30, 0, -30, 0},
        {boss, 12, 0, 12, 0},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.kind);
        Tisch_leeren();
        // Setze leaves the velocity at zero and the table holds no other object, so a changed
        // position can only come from the clamp.
        Setze(3, f.kind, f.x, f.z);
        Objekt_bewegen(3);
        EXPECT_EQ(Objekte[3].pos.x, f.erwartet_x);
        EXPECT_EQ(Objekte[3].pos.z, f.erwartet_z);
    }
}

// The cases fit a threshold of 12 on timer times speed factor: 6 at speed 2 gives 12 and fires,
// while 23 at speed 0.5 gives 11.5 and waits. Mode 3 fires no laser but still resets the timer.
TEST_F(SpielerTest, LaserFiresByWeaponModeAtItsCadence) {
    struct Fall {
        int mode;
        int timer;
        float speed;
        int schuesse;
        int timer_danach;
    };
    // clang-format off
    const Fall faelle[] = {
        {1, 12, 1.0f, 1, 0}, {2, 12, 1.0f, 2, 0}, {3, 12, 1.0f, 0, 0},
        {2, 11, 1.0f, 0, 11}, {2, 6, 2.0f, 2, 0},  {2, 23, 0.5f, 0, 23},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.mode << " " << f.timer << " " << f.speed);
        // The full reset drops the shots of the previous case. It also resets the game state, so
        // the timer, mode, speed and key must be set after it.
        Spielzustand_zuruecksetzen();
        Setze(0, player, 3, 5, 100).timer = f.timer;
        weapon_mode = f.mode;
        speed_factor = f.speed;
        key_flags[kTasteLaser] = 1;
        Feuertasten();
        EXPECT_EQ(Objekte[0].timer, f.timer_danach);
        // This must be an ASSERT: Schuss(i) follows i links without testing for the end of the
        // list, so a wrong count has to stop the test before the loop.
        ASSERT_EQ(Schuesse_in_Liste(), f.schuesse);
        EXPECT_EQ(shot_count, f.schuesse);
        for (int i = 0; i < f.schuesse; ++i) {
            const Laserschuss& s = Schuss(i);
            EXPECT_EQ(s.kind, 0);
            EXPECT_EQ(s.damage, 10);
            EXPECT_EQ(s.owner, 0);
            EXPECT_EQ(s.dir.z, -0.1f);
            // Shots start half a unit ahead of the player, 5 - 0.5 in z.
            EXPECT_FLOAT_EQ(s.pos.z, 4.5f);
        }
        // A single shot leaves at x offset 0.5 from the player's 3. A pair leaves 0.2 to either
        // side of that, at 3.3 and 3.7.
        if (f.schuesse == 1) {
            EXPECT_FLOAT_EQ(Schuss(0).pos.x, 3.5f);
        }
        if (f.schuesse == 2) {
            EXPECT_FLOAT_EQ(Schuss(0).pos.x, 3.3f);
            EXPECT_FLOAT_EQ(Schuss(1).pos.x, 3.7f);
        }
    }
}

TEST_F(SpielerTest, RocketNeedsStockAndCadenceAndYieldsToLaser) {
    struct Fall {
        int laser;
        int timer;
        int vorrat;
        int art;  // -1 no shot
        int vorrat_danach;
        int timer_danach;
    };
    // At timer 30 with stock, a rocket is fired and one is used up. At 29, or with no stock, the
    // timer is left as it was. With both keys held the laser fires, resets the timer and leaves
    // the stock at 3.
    const Fall faelle[] = {
        {0, 30, 3, 1, 2, 0},
        {0, 29, 3, -1, 3, 29},
        {0, 100, 0, -1, 0, 100},
        {1, 30, 3, 0, 3, 0},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.laser << " " << f.timer << " " << f.vorrat);
        Spielzustand_zuruecksetzen();
        Setze(0, player, 0, 5, 100).timer = f.timer;
        // Mode 1 fires a single laser shot, so the count of 1 below holds for both weapons.
        weapon_mode = 1;
        raketen = f.vorrat;
        key_flags[kTasteLaser] = f.laser;
        key_flags[kTasteRakete] = 1;
        Feuertasten();
        EXPECT_EQ(raketen, f.vorrat_danach);
        EXPECT_EQ(Objekte[0].timer, f.timer_danach);
        if (f.art < 0) {
            EXPECT_EQ(shot_list, nullptr);
        } else {
            ASSERT_EQ(Schuesse_in_Liste(), 1);
            EXPECT_EQ(Schuss(0).kind, f.art);
            EXPECT_EQ(Schuss(0).damage, f.art == 1 ? 100 : 10);
        }
    }
}

// Each side loses the other's health. With 30 against 10 the player keeps 20, and the hunter drops
// to 0 and becomes an explosion, whose health is set to 1. The call returns 1 when the moving
// object survives a contact; 0 covers both no contact and its own explosion.
TEST_F(SpielerTest, ContactDamagesBothWays) {
    struct Fall {
        int kind_t;
        int ho, ht;
        int ergebnis;
        int kind_o_danach, kind_t_danach;
        int ho_danach, ht_danach;
        float
            x_danach;  // a survivor of a contact does not move; an explosion's velocity is cleared
    };
    // clang-format off
    const Fall faelle[] = {
        {hunter, 30, 10, 1, player, explosion, 20, 1, 0.0f},  // hunter explodes, player lives
        {hunter, 10, 10, 0, explosion, explosion, 1, 1, 0.0f},
        {boss, 30, 300, 0, explosion, boss, 1, 270, 0.0f},
        {drifter, 50, 20, 1, player, explosion, 30, 1, 0.0f},
        {gunner, 30, 10, 0, player, gunner, 30, 10, 0.1f},  // a gunner is never run into
        {explosion, 30, 10, 0, player, explosion, 30, 10, 0.1f},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.kind_t);
        Tisch_leeren();
        Setze(0, player, 0, 5, f.ho).vel = {0.1f, 0, -0.1f};
        Setze(1, f.kind_t, 0.5f, 4.5f, f.ht);
        EXPECT_EQ(Kontakt_pruefen(0, 0.1f, 0, 0), f.ergebnis);
        EXPECT_EQ(Objekte[0].kind, f.kind_o_danach);
        EXPECT_EQ(Objekte[1].kind, f.kind_t_danach);
        EXPECT_EQ(Objekte[0].health, f.ho_danach);
        EXPECT_EQ(Objekte[1].health, f.ht_danach);

        // The direct call has already spent health and changed kinds, so both records are rebuilt
        // before the same contact is run through a move.
        Setze(0, player, 0, 5, f.ho).vel = {0.1f, 0, -0.1f};
        Setze(1, f.kind_t, 0.5f, 4.5f, f.ht);
        Objekt_bewegen(0);
        // After a contact x stays at 0. Without one the move goes through to 0.1, and the velocity
        // is cleared in both cases.
        EXPECT_FLOAT_EQ(Objekte[0].pos.x, f.x_danach);
        EXPECT_EQ(Objekte[0].vel.x, 0.0f);
    }
}

TEST_F(SpielerTest, ContactLooksAheadInXOnlyAndTouchingIsNoContact) {
    struct Fall {
        float tx, tz, vx;
        int kontakt;
    };
    // clang-format off
    const Fall faelle[] = {
        {1.0f, 0, 0, 0},       // edge on edge
        {0, 1.0f, 0, 0},       // edge on edge below
        {1.05f, 0, 0.1f, 1},   // the x look-ahead reaches it
        {0, 1.05f, 0, 0},      // z is not looked ahead
        {0.99f, 0.99f, 0, 1},
    };
    // clang-format on
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.tx << " " << f.tz << " " << f.vx);
        Tisch_leeren();
        Setze(0, player, 0, 0, 100);
        // Health 5 against 100 lets the player survive, so a result of 0 here can only mean that
        // there was no contact.
        Setze(1, hunter, f.tx, f.tz, 5);
        // Unit boxes meet when they are less than 1 apart on both axes. At 1.05 in x, a look-ahead
        // of 0.1 leaves 0.95 and counts as contact.
        EXPECT_EQ(Kontakt_pruefen(0, f.vx, 0, 0), f.kontakt);
    }
}

TEST_F(SpielerTest, MedipacksAreTakenUpToTheCapOnTheWayToAContact) {
    // Slot order matters here: the check goes through the table upwards, takes the medipack in
    // slot 1, and ends at the contact in slot 2 before it reaches slot 3.
    Tisch_leeren();
    Setze(0, player, 0, 0, 100);
    // 100 plus 150 would be 250; the cap cuts it to 200 before the hunter's damage is taken off.
    Setze(1, medipack, 0.5f, 0, 150);
    Setze(2, hunter, 0, 0.5f, 10);
    Setze(3, medipack, 0, -0.5f, 40);  // after the contact: left alone
    EXPECT_EQ(Kontakt_pruefen(0, 0, 0, 0), 1);
    EXPECT_EQ(Objekte[1].kind, kind_free);
    EXPECT_EQ(Objekte[3].kind, medipack);
    EXPECT_EQ(Objekte[2].kind, explosion);
    EXPECT_EQ(Objekte[0].health, 190);  // 200 after the medipack, less the hunter's 10
    EXPECT_EQ(Log(), "Medipack genommen\n");

    // Only the player takes medipacks.
    Tisch_leeren();
    // The player stands well away at (5, 5), so the medipack is all that the hunter overlaps.
    Setze(0, player, 5, 5, 100);
    Setze(1, hunter, 0, 0, 10);
    Setze(2, medipack, 0, 0, 50);
    EXPECT_EQ(Kontakt_pruefen(1, 0, 0, 1), 0);
    EXPECT_EQ(Objekte[2].kind, medipack);
    EXPECT_EQ(Objekte[1].health, 10);
}

TEST_F(SpielerTest, ExtremeHealthValuesSaturate) {
    Tisch_leeren();
    // Subtracting a health near INT_MIN from INT_MAX would overflow upwards, and the player's own
    // subtraction would overflow downwards. Both have to stop at the limit so that the sign, and
    // with it who explodes, stays right.
    Setze(0, player, 0, 0, INT_MIN + 5);
    Setze(1, hunter, 0.5f, 0, INT_MAX);
    Kontakt_pruefen(0, 0, 0, 0);
    EXPECT_EQ(Objekte[1].health, INT_MAX);  // would wrap to a negative value
    EXPECT_EQ(Objekte[1].kind, hunter);
    EXPECT_EQ(Objekte[0].kind, explosion);

    Tisch_leeren();
    // The sum exceeds the int range before the cap of 200 can apply, so the addition itself has to
    // saturate.
    Setze(0, player, 0, 0, INT_MAX - 1);
    Setze(1, medipack, 0, 0, INT_MAX);
    Kontakt_pruefen(0, 0, 0, 0);
    EXPECT_EQ(Objekte[0].health, 200);
}

}  // namespace
