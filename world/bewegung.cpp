/*
 * Advances the object table by one frame, slot by slot: behaviour, then the contact test, the move
 * and the field limits. Objects act on the shared table at once, so a later slot sees what earlier
 * ones moved, damaged or freed in the same frame.
 */
#include "world/bewegung.h"

#include <cstdint>

#include "base/frame_state.h"
#include "base/log.h"
#include "sim/verhalten.h"
#include "sound/dsound.h"
#include "world/objekte.h"

namespace {

constexpr float kFeldX = 14.0f;
constexpr float kSpielerObenZ = -10.0f;
constexpr float kSpielerUntenZ = 9.0f;
constexpr int kMedipackGrenze = 200;

// A contact explosion sounds at full volume (a shot's hit is quieter).
void Explosionsgeraeusch_Kontakt() { DSound_neu_abspielen(kGeraeuschExplosion, 0); }

}  // namespace

int Objekt_bewegen(int slot) {
    Objekt& o = Objekte[slot];

    int blockiert = 0;
    // Explosions and medipacks never start a contact; a medipack is taken when the player's own
    // test finds it.
    if (o.kind != explosion && o.kind != medipack)
        blockiert = Kontakt_pruefen(slot, o.vel.x, 0, slot);

    // A blocked object stays put on both axes.
    if (blockiert == 0) {
        o.pos.x += speed_factor * o.vel.x;
        o.pos.z += speed_factor * o.vel.z;
    }

    // The kind is read again: the contact may have made an explosion of it.
    if (o.kind != boss) {
        // pos is the low corner, so an object of width 1 can stand from -14 to 13.
        if (o.pos.x < -kFeldX) o.pos.x = -kFeldX;
        if (o.pos.x + o.size_x > kFeldX) o.pos.x = kFeldX - o.size_x;
    }
    if (o.kind == player) {
        if (o.pos.z < kSpielerObenZ) o.pos.z = kSpielerObenZ;
        if (o.pos.z + o.size_z > kSpielerUntenZ) o.pos.z = kSpielerUntenZ - o.size_z;
    }

    // Velocity lasts for one move and must be set anew for the next.
    o.vel = {0, 0, 0};
    return 0;
}

int Kontakt_pruefen(int slot, float dx, float dz, int skip) {
    Objekt& o = Objekte[slot];
    if (o.kind == explosion) return 0;

    const float min_x = o.pos.x + dx;
    const float max_x = o.pos.x + o.size_x + dx;
    const float min_z = o.pos.z + dz;
    const float max_z = o.pos.z + o.size_z + dz;

    int j = 0;
    for (; j < kObjektAnzahl; ++j) {
        Objekt& t = Objekte[j];
        if (o.kind == kind_free || o.kind == explosion) continue;
        if (t.kind == kind_free || t.kind == explosion) continue;
        // Strict comparisons: boxes that merely share an edge do not touch.
        if (!(t.pos.x < max_x && t.pos.x + t.size_x > min_x && t.pos.z < max_z &&
              t.pos.z + t.size_z > min_z))
            continue;

        if (t.kind == medipack && o.kind == player) {
            // Summed in 64 bits so that two large healths cannot overflow before the limit.
            o.health = Gesundheit_begrenzt(int64_t{o.health} + t.health);
            t.kind = kind_free;
            if (o.health > kMedipackGrenze) o.health = kMedipackGrenze;
            log_printf("Medipack genommen\n");
        }
        // Other kinds, a medipack just taken included, do not end the search; the first match
        // does, so one call damages at most one object.
        if ((t.kind == player || t.kind == hunter || t.kind == drifter || t.kind == boss) &&
            j != skip)
            break;
    }
    if (j == kObjektAnzahl) return 0;

    Objekt& t = Objekte[j];
    // Both values are saved first so that each side loses the other's health from before the hit:
    // 30 running into 50 leaves the target 20 and the mover -20, which explodes.
    const int ht = t.health;
    const int ho = o.health;
    t.health = Gesundheit_begrenzt(int64_t{ht} - ho);
    o.health = Gesundheit_begrenzt(int64_t{ho} - ht);

    if (t.health <= 0) {
        Objekt_explodieren(j);
        Explosionsgeraeusch_Kontakt();
    }
    if (o.health > 0) return 1;

    Objekt_explodieren(slot);
    Explosionsgeraeusch_Kontakt();
    // A destroyed mover reports 0, so Objekt_bewegen still carries out its move.
    return 0;
}

// The kind is tested once: a slot that its own behaviour or contact frees
// still finishes this pass.
void Objekt_Schritt() {
    for (int slot = 0; slot < kObjektAnzahl; ++slot) {
        if (Objekte[slot].kind == kind_free) continue;
        Objekt_steuern(slot);
        Objekt_bewegen(slot);
        Objekte[slot].out_of_field = Objekt_ausserhalb(slot);
        // The timer stops counting at 100.
        if (Objekte[slot].timer < 100) ++Objekte[slot].timer;
    }
}
