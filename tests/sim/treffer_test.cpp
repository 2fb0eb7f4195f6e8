/*
 * Tries shots against objects placed by hand and checks the outcome in the global tables Objekte
 * and Partikelfeld. Most tests empty the object table, fill chosen slots with Setze and hand a
 * single shot to Treffer_pruefen, which returns 1 for a hit and 0 for a miss; that shot is never
 * put into shot_list. The last test runs the whole movement pass over random scenes twice, once
 * per target search, and compares the end states. As the state is global, loops over cases reset
 * it before placing anything.
 */
#include "sim/treffer.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "../world/spielzustand.h"

namespace {

using TrefferTest = SpielTest;

// The parameters run damage, owner, kind, while the struct starts with kind and damage. The owner
// is a slot number in Objekte.
Laserschuss Schuss_bei(float x, float z, int damage, int owner, int kind = 0) {
    return Laserschuss{kind, damage, 20, owner, {x, 0, z}, {0, 0, -0.1f}};
}

TEST_F(TrefferTest, DestroyingHitBurstsFromTheCentreInDrawOrder) {
    Tisch_leeren();
    Setze(0, player, 0, 8, 100);
    // The corner is (2, -4) and the hunter is 1 by 1, so the particles must start at its centre,
    // (2.5, -3.5). The height 1.5 is taken as it is, without half a size added.
    Objekt& h = Setze(3, hunter, 2, -4, 10);
    h.pos.y = 1.5f;
    h.vel = {0.05f, 0, 0.05f};
    h.timer = 17;
    Partikelfeld[0].active = 1;  // the burst fills the free slots after it

    ASSERT_EQ(Treffer_pruefen(Schuss_bei(2.5f, -3.5f, 10, 0)), 1);
    EXPECT_EQ(h.kind, explosion);
    EXPECT_EQ(h.health, 1);
    EXPECT_EQ(h.tex_row, 3);
    EXPECT_EQ(h.timer, 0);
    EXPECT_EQ(h.vel.x, 0.0f);
    EXPECT_EQ(h.pos.x, 2.0f);  // stays where it was
    EXPECT_EQ(Aktive_Partikel(), 51);

    // Replays the numbers the burst must have drawn from the reset generator: four per particle,
    // for z, y, x and lifetime in that order. A remainder of 11 gives a speed of (6 - 11) / 100 =
    // -0.05, and a lifetime remainder of 7 gives 18. Any extra or reordered draw breaks the match.
    rng::reset();
    for (int i = 1; i <= 50; ++i) {
        const Partikel& p = Partikelfeld[i];
        const int r1 = rng::rand();
        const int r2 = rng::rand();
        const int r3 = rng::rand();
        const int r4 = rng::rand();
        EXPECT_FLOAT_EQ(p.vel.x, static_cast<float>(6 - r3 % 12) / 100.0f);
        EXPECT_FLOAT_EQ(p.vel.y, static_cast<float>(6 - r2 % 12) / 100.0f);
        EXPECT_FLOAT_EQ(p.vel.z, static_cast<float>(6 - r1 % 12) / 100.0f);
        EXPECT_EQ(p.lifetime, 25 - r4 % 8);
        EXPECT_EQ(p.pos.x, 2.5f);
        EXPECT_EQ(p.pos.y, 1.5f);
        EXPECT_EQ(p.pos.z, -3.5f);
    }
    EXPECT_EQ(Log(), "");  // no object was made
}

TEST_F(TrefferTest, DamageByShotAndTarget) {
    // A destroyed target keeps its slot, becomes an explosion and gets health 1. For INT_MIN + 3
    // and damage 10 a plain subtraction would overflow, yet the same result is required. A rocket
    // that leaves its target alive adds an impact object; one that destroys it does not.
    struct Fall {
        const char* name;
        int kind;
        int health;
        int damage;
        int shot_kind;
        int kind_danach;
        int health_danach;
        bool einschlag;  // a 1 by 1 explosion object at the impact point
    };
    const Fall faelle[] = {
        {"Feindlaser", hunter, 10, 5, 0, hunter, 5, false},
        {"genau null", hunter, 10, 10, 0, explosion, 1, false},
        {"Rakete zerstoert", drifter, 100, 100, 1, explosion, 1, false},
        {"Rakete gegen Boss", boss, 300, 100, 1, boss, 200, true},
        {"Boss-Rakete gegen Spieler", player, 100, 25, 1, player, 75, true},
        {"Schuetze", gunner, 10, 10, 0, explosion, 1, false},
        {"Gesundheit am Rand", hunter, INT_MIN + 3, 10, 0, explosion, 1, false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.name);
        Spielzustand_zuruecksetzen();
        Tisch_leeren();
        Setze(1, f.kind, 0, 0, f.health);
        ASSERT_EQ(Treffer_pruefen(Schuss_bei(0.2f, 0.3f, f.damage, 9, f.shot_kind)), 1);
        EXPECT_EQ(Objekte[1].kind, f.kind_danach);
        EXPECT_EQ(Objekte[1].health, f.health_danach);
        EXPECT_EQ(Aktive_Partikel(), f.kind_danach == explosion ? 50 : 0);
        if (f.einschlag) {
            const Objekt& e = Objekte[0];
            EXPECT_EQ(e.kind, explosion);
            EXPECT_EQ(e.pos.x, 0.2f);  // its corner, not its centre
            EXPECT_EQ(e.pos.z, 0.3f);
            EXPECT_EQ(e.size_x, 1.0f);
            EXPECT_EQ(e.tex_row, 3);
            EXPECT_EQ(e.health, 0);
        } else {
            EXPECT_EQ(Objekte[0].kind, kind_free);
        }
    }
}

// A shot hits when either of two points lies strictly inside the box. The rows fit a second point
// 0.4 further along x and z: from x = -0.4 it lands on the edge at 0 and misses, from -0.39 it
// reaches 0.01 and hits. At (0.5, 0.5) both points are inside, but health 95 shows the damage is
// taken once.
TEST_F(TrefferTest, TwoStrictTestPoints) {
    struct Fall {
        float x, z;
        bool trifft;
    };
    const Fall faelle[] = {
        {0.5f, 0.5f, true},   {0.0f, 0.5f, true},    // first point on the left edge, second inside
        {-0.4f, 0.5f, false}, {-0.39f, 0.5f, true},  // second point on / past the left edge
        {0.5f, 1.0f, false},  {0.5f, -0.4f, false}, {0.99f, 0.99f, true},
        {1.0f, 0.5f, false},  {-0.3f, -0.3f, true},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.x << "," << f.z);
        Spielzustand_zuruecksetzen();
        Tisch_leeren();
        Setze(1, hunter, 0, 0, 100);
        EXPECT_EQ(Treffer_pruefen(Schuss_bei(f.x, f.z, 5, 0)), f.trifft ? 1 : 0);
        EXPECT_EQ(Objekte[1].health, f.trifft ? 95 : 100);
    }
}

// The lowest slot that can be hit takes the shot and ends the search, so the gunner in slot 4
// shields the hunter in slot 6 although the shot lies in both boxes.
TEST_F(TrefferTest, FirstHittableSlotTakesTheHitOwnerNeverHit) {
    Tisch_leeren();
    Setze(0, player, 0, 0, 100);
    Setze(1, explosion, 0, 0, 1);
    Setze(2, medipack, 0, 0, 50);
    Setze(4, gunner, 0, 0, 10);
    Setze(6, hunter, 0.3f, 0.3f, 10);

    // The player's shot passes the player, the explosion and the medipack.
    EXPECT_EQ(Treffer_pruefen(Schuss_bei(0.5f, 0.5f, 5, 0)), 1);
    EXPECT_EQ(Objekte[0].health, 100);
    EXPECT_EQ(Objekte[1].health, 1);
    EXPECT_EQ(Objekte[2].health, 50);
    EXPECT_EQ(Objekte[4].health, 5);
    EXPECT_EQ(Objekte[6].health, 10);

    // The gunner's own shot hits the player; the hunter's hits the player too.
    EXPECT_EQ(Treffer_pruefen(Schuss_bei(0.5f, 0.5f, 5, 4)), 1);
    EXPECT_EQ(Objekte[0].health, 95);
    // With the player gone, the shot owned by slot 6 gets as far as the gunner, whose remaining 5
    // health is just used up.
    Objekte[0].kind = kind_free;
    EXPECT_EQ(Treffer_pruefen(Schuss_bei(0.5f, 0.5f, 5, 6)), 1);  // another enemy
    EXPECT_EQ(Objekte[4].kind, explosion);
    // Beyond the field an object is hit all the same.
    Setze(8, drifter, 0, 30, 10).out_of_field = 1;
    EXPECT_EQ(Treffer_pruefen(Schuss_bei(0.5f, 30.5f, 5, 0)), 1);
    EXPECT_EQ(Objekte[8].health, 5);
}

// The drifters stand out of reach at x = 20 and leave no free slot for the impact object. The boss
// must still lose 100 health and the call must still return 1.
TEST_F(TrefferTest, RocketImpactWithFullTableStillCountsAsHit) {
    for (int i = 0; i < kObjektAnzahl; ++i) Setze(i, drifter, 20, 0, 10);
    Setze(5, boss, 0, 0, 500);
    EXPECT_EQ(Treffer_pruefen(Schuss_bei(1, 1, 100, 0, 1)), 1);
    EXPECT_EQ(Objekte[5].health, 400);
    for (int i = 0; i < kObjektAnzahl; ++i) EXPECT_NE(Objekte[i].kind, explosion);
}

}  // namespace

namespace {

// Snapshot for comparing two runs. Shots are held by value in list order, so it stays valid after
// the list itself is emptied.
struct Zustand {
    Objekt objekte[kObjektAnzahl];
    Partikel partikel[kPartikelAnzahl];
    std::vector<Laserschuss> schuesse;
    int32_t anzahl;
    uint32_t rng;
};

Zustand Festhalten() {
    Zustand z{};
    std::memcpy(static_cast<void*>(z.objekte), Objekte, sizeof Objekte);
    std::memcpy(static_cast<void*>(z.partikel), Partikelfeld, sizeof Partikelfeld);
    for (Schuss_Knoten* k = shot_list; k != nullptr; k = k->next) z.schuesse.push_back(*k->schuss);
    z.anzahl = shot_count;
    z.rng = rng::state();
    return z;
}

// The shot pass finds its targets by bands of the field; it must hit exactly
// what testing slot after slot hits, also on edges and far outside the field.
TEST_F(TrefferTest, ShotPassHitsTheSameAsSlotBySlot) {
    std::mt19937 zufall(20240601);
    // -16.4, -0.4 and 2.6 lie 0.4 before -16, 0 and 3, which puts a shot's second test point on or
    // right next to those lines. 1e30 does not fit an int, so a band number cannot come from a
    // plain cast.
    const float besondere[] = {-16.0f, 16.0f, 15.9f, -16.4f, 1e30f,
                               -1e30f, -0.4f, 0.0f,  3.0f,   2.6f};
    auto koordinate = [&]() {
        if (zufall() % 6 == 0) return besondere[zufall() % 10];
        // The cast to int comes before the subtraction; in the generator's unsigned type a draw
        // below 200 would wrap to a huge number.
        return static_cast<float>(static_cast<int>(zufall() % 400) - 200) / 10.0f;  // -20 .. 19.9
    };
    const int kinds[] = {kind_free, player, hunter, drifter, explosion, boss, medipack, gunner, 9};
    for (int szene = 0; szene < 60; ++szene) {
        SCOPED_TRACE(szene);
        Spielzustand_zuruecksetzen();
        for (int i = 0; i < kObjektAnzahl; ++i) {
            const int kind = kinds[zufall() % 9];
            Setze(i, kind, koordinate(), koordinate(), static_cast<int>(zufall() % 40) + 1);
            if (zufall() % 4 == 0) Objekte[i].size_x = 1.5f;
        }
        for (int i = 0; i < 150; ++i) {
            const float x = koordinate();
            const float z = koordinate();
            const int owner = static_cast<int>(zufall() % 54) - 2;
            const int art = static_cast<int>(zufall() % 2);
            const float richtung = zufall() % 2 == 0 ? -0.1f : 0.1f;
            Laserschuss_erzeugen({x, 0, z}, {0, 0, richtung}, art == 1 ? 25 : 5, owner, art);
        }
        const Zustand start = Festhalten();

        Zustand ergebnis[2];
        for (int ohne_raster = 0; ohne_raster < 2; ++ohne_raster) {
            treffer_ohne_raster = ohne_raster;
            // Same start: objects, particles, shots and generator.
            while (shot_list != nullptr) Liste_entfernen(&shot_list, 0);
            std::memcpy(static_cast<void*>(Objekte), start.objekte, sizeof Objekte);
            std::memcpy(static_cast<void*>(Partikelfeld), start.partikel, sizeof Partikelfeld);
            for (const Laserschuss& l : start.schuesse)
                Liste_anhaengen(&shot_list, new Laserschuss(l));
            shot_count = start.anzahl;
            // Both runs need the same generator state, which need not be the one saved in start.
            rng::reset();
            // Over several frames a difference spreads, because a burst uses up free particle
            // slots and random numbers that later bursts depend on.
            for (int frame = 0; frame < 8; ++frame) {
                Schuesse_bewegen();
                Partikel_bewegen();
            }
            ergebnis[ohne_raster] = Festhalten();
        }
        // Switched back before the ASSERT below, which leaves the test at once on failure and
        // would otherwise leave the flag set for later tests.
        treffer_ohne_raster = 0;

        EXPECT_EQ(std::memcmp(ergebnis[0].objekte, ergebnis[1].objekte, sizeof Objekte), 0);
        EXPECT_EQ(std::memcmp(ergebnis[0].partikel, ergebnis[1].partikel, sizeof Partikelfeld), 0);
        ASSERT_EQ(ergebnis[0].schuesse.size(), ergebnis[1].schuesse.size());
        for (size_t i = 0; i < ergebnis[0].schuesse.size(); ++i)
            EXPECT_EQ(std::memcmp(&ergebnis[0].schuesse[i], &ergebnis[1].schuesse[i],
                                  sizeof(Laserschuss)),
                      0);
        EXPECT_EQ(ergebnis[0].anzahl, ergebnis[1].anzahl);
        EXPECT_EQ(ergebnis[0].rng, ergebnis[1].rng);
        // The scenes are busy enough to mean something.
        EXPECT_LT(ergebnis[0].schuesse.size(), start.schuesse.size());
    }
}

}  // namespace
