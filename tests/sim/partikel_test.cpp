/*
 * Checks the particle table: which slot a new particle takes, what happens when the table is full,
 * and how updates age, move, fade and finally free a particle. Age and movement scale with
 * speed_factor, so the number of updates varies while lifetime and distance covered do not.
 */
#include <gtest/gtest.h>

#include "../world/spielzustand.h"

namespace {

using PartikelTest = SpielTest;

TEST_F(PartikelTest, SpawnTakesLowestFreeSlotAndFullTableDropsNew) {
    for (int i = 0; i < kPartikelAnzahl; ++i)
        ASSERT_EQ(Partikel_erzeugen({static_cast<float>(i), 0, 0}, {0, 0, 0}, 10), 1);
    EXPECT_EQ(Partikel_erzeugen({-1, -1, -1}, {1, 1, 1}, 99), 0);
    for (int i = 0; i < kPartikelAnzahl; ++i)
        ASSERT_EQ(Partikelfeld[i].pos.x, static_cast<float>(i));

    // The higher slot is freed first, so taking 37 next shows that the lowest free slot wins, not
    // the one freed earliest.
    Partikelfeld[421].active = 0;
    Partikelfeld[37].active = 0;
    ASSERT_EQ(Partikel_erzeugen({-1, 2, 3}, {0.5f, 0, 0}, 7), 1);
    const Partikel& p = Partikelfeld[37];
    EXPECT_EQ(p.active, 1);
    EXPECT_EQ(p.pos.x, -1.0f);
    EXPECT_EQ(p.vel.x, 0.5f);
    EXPECT_EQ(p.lifetime, 7);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_EQ(p.fade, 1.0f);
    EXPECT_EQ(p.scale.x, 0.25f);
    EXPECT_EQ(p.scale.z, 0.25f);
    EXPECT_EQ(Partikel_erzeugen({0, 0, 0}, {0, 0, 0}, 7), 1);
    EXPECT_EQ(Partikelfeld[421].active, 1);
}

TEST_F(PartikelTest, LifeIsAFixedSpanOfTime) {
    struct Fall {
        float speed;
        int lifetime;
        int letzte_aktive_runde;  // the update after it frees the slot
    };
    // Each update adds speed to the age: 20 / 2.0 gives 10 updates, 8 / 0.5 gives 16.
    for (const Fall f : {Fall{1.0f, 20, 20}, Fall{2.0f, 20, 10}, Fall{0.5f, 8, 16}}) {
        SCOPED_TRACE(f.speed);
        Spielzustand_zuruecksetzen();
        speed_factor = f.speed;
        Partikel_erzeugen({0, 0, 0}, {0.01f, -0.02f, 0.03f}, f.lifetime);
        const Partikel& p = Partikelfeld[0];
        for (int runde = 1; runde <= f.letzte_aktive_runde; ++runde) {
            Partikel_bewegen();
            ASSERT_EQ(p.active, 1) << runde;
            EXPECT_FLOAT_EQ(p.fade, 1.0f - p.age / static_cast<float>(f.lifetime));
        }
        EXPECT_FLOAT_EQ(p.age, static_cast<float>(f.lifetime));
        EXPECT_NEAR(p.fade, 0.0f, 1e-6f);  // fully transparent, still drawn
        EXPECT_NEAR(p.pos.z, 0.03f * static_cast<float>(f.lifetime), 1e-5f);
        EXPECT_NEAR(p.pos.y, -0.02f * static_cast<float>(f.lifetime), 1e-5f);
        Partikel_bewegen();
        EXPECT_EQ(p.active, 0);
        // This has to be a copy, since p refers to the live slot and would show any change on both
        // sides.
        const Partikel vorher = p;
        Partikel_bewegen();  // a free slot is left alone
        EXPECT_EQ(p.pos.x, vorher.pos.x);
        EXPECT_EQ(p.age, vorher.age);
    }
}

}  // namespace
