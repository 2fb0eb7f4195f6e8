/*
 * Follows shots from firing to removal: start position, flight, range, hits, and the linked list
 * that holds them in creation order. Schuesse_bewegen() handles the whole list in one pass, so
 * hits, explosions and rocket trails of one shot affect the shots after it. Trails and bursts draw
 * from the shared random generator, which the tests reset and replay to predict each particle.
 */
#include <gtest/gtest.h>

#include "../world/spielzustand.h"

namespace {

using SchussTest = SpielTest;

// Negative z leads to the top edge, the way the player's shots fly, and positive z leads down.
constexpr D3DVECTOR kHoch = {0, 0, -0.1f};
constexpr D3DVECTOR kRunter = {0, 0, 0.1f};

TEST_F(SchussTest, ShotStartsFiveStepsAheadAndMovesTwoStepsPerUpdate) {
    Tisch_leeren();
    Setze(0, player, 0, 5, 100).timer = 12;
    weapon_mode = 1;
    key_flags[kTasteLaser] = 1;
    Feuertasten();
    ASSERT_EQ(shot_count, 1);
    const Laserschuss& s = Schuss(0);
    EXPECT_EQ(s.pos.x, 0.5f);
    EXPECT_EQ(s.pos.y, 0.0f);
    // Five steps of 0.1 up from the player's z of 5 give 4.5, and the update below takes two more
    // steps, to 4.3.
    EXPECT_FLOAT_EQ(s.pos.z, 4.5f);
    EXPECT_EQ(s.age, 20);

    Schuesse_bewegen();
    EXPECT_FLOAT_EQ(Schuss(0).pos.z, 4.3f);
    EXPECT_EQ(Schuss(0).pos.x, 0.5f);
    EXPECT_EQ(Schuss(0).age, 21);
}

TEST_F(SchussTest, RangeCountsUpdatesNotTime) {
    struct Fall {
        float speed;
        float strecke;
    };
    // 81 updates of two 0.1 steps cover 16.2 at speed 1.0 and 8.1 at speed 0.5. The number of
    // updates stays the same.
    for (const Fall f : {Fall{1.0f, 16.2f}, Fall{0.5f, 8.1f}}) {
        SCOPED_TRACE(f.speed);
        Spielzustand_zuruecksetzen();
        Tisch_leeren();
        speed_factor = f.speed;
        Laserschuss_erzeugen({0, 0, -5}, kRunter, 5, 3, 0);  // z -4.5 after the start offset
        for (int update = 1; update <= 81; ++update) {
            Schuesse_bewegen();
            ASSERT_EQ(shot_count, 1) << update;
        }
        // A shot starts at age 20 and gains one per update whatever the speed, so 81 updates bring
        // it to 101. The next pass removes it.
        EXPECT_EQ(Schuss(0).age, 101);
        EXPECT_NEAR(Schuss(0).pos.z, -4.5f + f.strecke, 1e-3f);
        Schuesse_bewegen();  // the 82nd update retires it
        EXPECT_EQ(shot_count, 0);
        EXPECT_EQ(shot_list, nullptr);
    }
}

TEST_F(SchussTest, PlayerShotIsTestedOnceMoreBeyondTheTopEdge) {
    Tisch_leeren();
    // One update moves it by 0.2, from -9.9 to -10.1, just past the edge at -10.
    Laserschuss_erzeugen({0, 0, -9.4f}, kHoch, 10, 0, 0);  // starts at -9.9
    Schuesse_bewegen();
    ASSERT_EQ(shot_count, 1);
    EXPECT_LT(Schuss(0).pos.z, -10.0f);

    // A target up there is still hit before the shot retires.
    Setze(5, hunter, -0.5f, -10.5f, 10);
    Schuesse_bewegen();
    EXPECT_EQ(shot_count, 0);
    EXPECT_EQ(Objekte[5].kind, explosion);
}

TEST_F(SchussTest, ListKeepsCreationOrderAndRemovesByPosition) {
    Tisch_leeren();
    // Liste_entfernen() answers 2 when the position does not exist and 0 when it has removed a
    // node.
    EXPECT_EQ(Liste_entfernen(&shot_list, 0), 2);  // empty list
    for (int i = 0; i < 4; ++i)
        Laserschuss_erzeugen({static_cast<float>(i), 0, 0}, kRunter, i, 9, 0);
    EXPECT_EQ(Liste_entfernen(&shot_list, 4), 2);
    EXPECT_EQ(Liste_entfernen(&shot_list, -1), 2);
    EXPECT_EQ(Schuesse_in_Liste(), 4);

    EXPECT_EQ(Liste_entfernen(&shot_list, 2), 0);
    // Positions refer to the list as it is now. Taking 2 and then 0 out of the tags 0, 1, 2, 3
    // leaves 1 and 3.
    EXPECT_EQ(Liste_entfernen(&shot_list, 0), 0);
    ASSERT_EQ(Schuesse_in_Liste(), 2);
    EXPECT_EQ(Schuss(0).damage, 1);
    EXPECT_EQ(Schuss(1).damage, 3);
    EXPECT_EQ(Liste_entfernen(&shot_list, 1), 0);
    EXPECT_EQ(Liste_entfernen(&shot_list, 0), 0);
    EXPECT_EQ(shot_list, nullptr);

    // The list was emptied directly through Liste_entfernen(), so the counter is set to match it
    // by hand.
    shot_count = 0;
    Laserschuss_erzeugen({0, 0, 0}, kRunter, 42, 9, 0);
    ASSERT_NE(shot_list, nullptr);
    EXPECT_EQ(shot_list->schuss->damage, 42);
}

TEST_F(SchussTest, RetiringShotsInOnePassKeepsTheRestInOrder) {
    Tisch_leeren();
    // The damage tags the shots. The second destroys the hunter, the third
    // then passes through its explosion, the fourth is too old.
    Setze(2, hunter, 0, 0, 10);
    Laserschuss_erzeugen({-5, 0, -0.5f}, kHoch, 1, 0, 0);    // z -1, misses
    Laserschuss_erzeugen({0.3f, 0, 1.0f}, kHoch, 10, 0, 0);  // z 0.5 inside: hits
    Laserschuss_erzeugen({0.5f, 0, 1.0f}, kHoch, 10, 0, 0);  // same box, now an explosion
    Laserschuss_erzeugen({5, 0, 0}, kRunter, 4, 7, 0);
    Schuss_Knoten* k = shot_list;
    // Reaches the fourth node through three links, which relies on all four shots above having
    // been created.
    k->next->next->next->schuss->age = 101;  // the last one is too old

    Schuesse_bewegen();
    EXPECT_EQ(shot_count, 2);
    ASSERT_EQ(Schuesse_in_Liste(), 2);
    EXPECT_EQ(Schuss(0).damage, 1);
    EXPECT_EQ(Schuss(1).damage, 10);
    // The second and third shot both carry damage 10, so only x tells that the survivor is the
    // third.
    EXPECT_EQ(Schuss(1).pos.x, 0.5f);
    EXPECT_EQ(Objekte[2].kind, explosion);
}

TEST_F(SchussTest, FailedAllocationLogsAndLeavesListAlone) {
    Laserschuss_erzeugen({0, 0, 0}, kRunter, 5, 1, 0);
    // Makes the allocation in the next call fail, after one shot has already been stored.
    shot_alloc_fail = 1;
    EXPECT_EQ(Laserschuss_erzeugen({0, 0, 0}, kRunter, 5, 1, 1), 0);
    EXPECT_EQ(shot_count, 1);
    EXPECT_EQ(Schuesse_in_Liste(), 1);
    EXPECT_NE(Log().find("Laserschuss_erzeugen() fehlgeschlagen \n"), std::string::npos);
}

TEST_F(SchussTest, RocketTrailFollowsTheDrawsBehindTheRocket) {
    for (const int owner : {0, 4}) {
        SCOPED_TRACE(owner);
        Spielzustand_zuruecksetzen();
        Tisch_leeren();
        Laserschuss_erzeugen({1, 2, 0}, owner == 0 ? kHoch : kRunter, 100, owner, 1);
        Schuesse_bewegen();
        const Laserschuss& s = Schuss(0);
        ASSERT_EQ(Aktive_Partikel(), 8);

        // Restarts the random sequence, so the draws below repeat those the pass has just made.
        // They must come in the same order, two for each particle.
        rng::reset();
        for (int i = 0; i < 8; ++i) {
            const Partikel& p = Partikelfeld[i];
            const int r1 = rng::rand();
            const int r2 = rng::rand();
            // The remainder runs from 0 to 11, which gives a sideways speed from 0.06 down to
            // -0.05. In the same way the lifetime lies between 15 and 8.
            EXPECT_FLOAT_EQ(p.vel.x, static_cast<float>(6 - r1 % 12) / 100.0f);
            EXPECT_EQ(p.vel.z, 0.0f);
            EXPECT_EQ(p.lifetime, 15 - r2 % 8);
            EXPECT_EQ(p.pos.x, 1.0f);
            EXPECT_EQ(p.pos.y, 2.0f);
            // Behind means against the direction of flight, so the offset of 0.5 changes sign with
            // the owner.
            EXPECT_FLOAT_EQ(p.pos.z, owner == 0 ? s.pos.z + 0.5f : s.pos.z - 0.5f);
            EXPECT_EQ(p.fade, 1.0f);
        }
    }
}

// Trails and bursts of one pass fill the lowest free slots in the order of
// their draws; what finds no slot is dropped, its draws are made all the same.
TEST_F(SchussTest, ParticlesOfOnePassTakeTheLowestFreeSlotsInTurn) {
    Tisch_leeren();
    for (Partikel& p : Partikelfeld) p.active = 1;
    // Eleven free slots with gaps: rocket A's trail takes the first eight, up to slot 9, and the
    // burst gets the remaining 20, 30 and 40.
    const int frei[] = {1, 2, 3, 4, 5, 6, 7, 9, 20, 30, 40};
    for (const int i : frei) Partikelfeld[i].active = 0;
    Setze(2, hunter, 0, 0, 10);
    Laserschuss_erzeugen({5, 0, 5}, kHoch, 100, 0, 1);    // rocket A, misses
    Laserschuss_erzeugen({0.5f, 0, 1}, kHoch, 10, 0, 0);  // destroys the hunter
    Laserschuss_erzeugen({-5, 0, 5}, kHoch, 100, 0, 1);   // rocket B, table full by then

    Schuesse_bewegen();
    const uint32_t nach_dem_pass = rng::state();
    EXPECT_EQ(Aktive_Partikel(), kPartikelAnzahl);
    rng::reset();
    for (int i = 0; i < 8; ++i) {
        const Partikel& p = Partikelfeld[frei[i]];
        // The speed draw is not checked here but must still be made, or the lifetime would be
        // compared with the wrong number.
        rng::rand();
        EXPECT_EQ(p.lifetime, 15 - rng::rand() % 8) << i;
        EXPECT_EQ(p.pos.x, 5.0f);
    }
    for (int i = 8; i < 11; ++i) {
        const Partikel& p = Partikelfeld[frei[i]];
        // A burst particle uses four draws, and the fourth sets its lifetime, between 25 and 18.
        rng::rand();
        rng::rand();
        rng::rand();
        EXPECT_EQ(p.lifetime, 25 - rng::rand() % 8) << i;
        EXPECT_EQ(p.pos.x, 0.5f);
    }
    // The burst has 50 particles, of which three were replayed above. The other 47 take four draws
    // each and the trail's eight take two each, 188 + 16 = 204 in all.
    for (int i = 0; i < 47 * 4 + 16; ++i) rng::rand();  // the rest of the burst, rocket B's trail
    EXPECT_EQ(rng::state(), nach_dem_pass);
}

TEST_F(SchussTest, RocketRetiredInItsFrameLeavesNoTrailAndFullTableStillFires) {
    Tisch_leeren();
    Laserschuss_erzeugen({0, 0, 0}, kRunter, 25, 3, 1);
    // At 101 the rocket is already too old, so this pass removes it instead of moving it.
    shot_list->schuss->age = 101;
    Schuesse_bewegen();
    EXPECT_EQ(Aktive_Partikel(), 0);
    EXPECT_EQ(rng::state(), 1u);  // not a single draw

    for (Partikel& p : Partikelfeld) p.active = 1;
    EXPECT_EQ(Laserschuss_erzeugen({0, 0, 0}, kRunter, 25, 3, 1), 1);
    Schuesse_bewegen();
    EXPECT_EQ(shot_count, 1);
    // The slots were only marked active by hand, so their lifetime is still 0, and a trail
    // particle would have left at least 8 here.
    EXPECT_EQ(Partikelfeld[0].lifetime, 0);  // nothing was overwritten
}

}  // namespace
