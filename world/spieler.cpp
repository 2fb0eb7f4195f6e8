#include "world/spieler.h"

#include <climits>
#include <cstdint>

#include "base/frame_state.h"
#include "base/log.h"
#include "input/key_flags.h"
#include "sim/schuesse.h"
#include "sound/dsound.h"
#include "world/objekte.h"

int raketen = 3;
int weapon_mode = 2;

namespace {

constexpr float kSpielerSchritt = 0.1f;
constexpr float kLaserTakt = 12.0f;
constexpr float kRaketenTakt = 30.0f;
constexpr float kDoppellaserAbstand = 0.2f;
constexpr D3DVECTOR kSchussRichtung = {0.0f, 0.0f, -0.1f};
constexpr int32_t kLaserSchaden = 10;
constexpr int32_t kRaketenSchaden = 100;
constexpr float kFeldX = 14.0f;
constexpr float kSpielerObenZ = -10.0f;
constexpr float kSpielerUntenZ = 9.0f;
constexpr int kMedipackGrenze = 200;

// Health values come from level files and may be anything an int holds;
// sums and differences stick at the ends of the range instead of wrapping.
int begrenzt(int64_t wert) {
    if (wert > INT_MAX) return INT_MAX;
    if (wert < INT_MIN) return INT_MIN;
    return static_cast<int>(wert);
}

void Explosionsgeraeusch() {
    DSound_stoppen(1);
    DSound_abspielen(1, 0, 0);
}

}  // namespace

void Bewegungstasten() {
    Objekt& p = Objekte[0];
    if (key_flags[5] != 0) p.vel.z = -kSpielerSchritt;
    if (key_flags[4] != 0) p.vel.z = kSpielerSchritt;
    if (key_flags[6] != 0) p.vel.x = kSpielerSchritt;
    if (key_flags[7] != 0) p.vel.x = -kSpielerSchritt;
}

void Feuertasten() {
    Objekt& p = Objekte[0];
    const float mitte_x = p.pos.x + p.size_x / 2;

    if (key_flags[0] != 0 && static_cast<float>(p.timer) * speed_factor >= kLaserTakt) {
        p.timer = 0;
        if (weapon_mode == 1) {
            Laserschuss_erzeugen({mitte_x, p.pos.y, p.pos.z}, kSchussRichtung, kLaserSchaden, 0, 0);
        } else if (weapon_mode == 2) {
            Laserschuss_erzeugen({mitte_x - kDoppellaserAbstand, p.pos.y, p.pos.z}, kSchussRichtung,
                                 kLaserSchaden, 0, 0);
            Laserschuss_erzeugen({mitte_x + kDoppellaserAbstand, p.pos.y, p.pos.z}, kSchussRichtung,
                                 kLaserSchaden, 0, 0);
        }
    }

    if (key_flags[1] != 0 && static_cast<float>(p.timer) * speed_factor >= kRaketenTakt &&
        raketen > 0) {
        p.timer = 0;
        --raketen;
        Laserschuss_erzeugen({mitte_x, p.pos.y, p.pos.z}, kSchussRichtung, kRaketenSchaden, 0, 1);
    }
}

int Objekt_bewegen(int slot) {
    Objekt& o = Objekte[slot];

    int blockiert = 0;
    if (o.kind != explosion && o.kind != medipack) blockiert = Kontakt_pruefen(slot, o.vel.x, 0, slot);

    if (blockiert == 0) {
        o.pos.x += speed_factor * o.vel.x;
        o.pos.z += speed_factor * o.vel.z;
    }

    // The kind is read again: the contact may have made an explosion of it.
    if (o.kind != boss) {
        if (o.pos.x < -kFeldX) o.pos.x = -kFeldX;
        if (o.pos.x + o.size_x > kFeldX) o.pos.x = kFeldX - o.size_x;
    }
    if (o.kind == player) {
        if (o.pos.z < kSpielerObenZ) o.pos.z = kSpielerObenZ;
        if (o.pos.z + o.size_z > kSpielerUntenZ) o.pos.z = kSpielerUntenZ - o.size_z;
    }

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
        if (!(t.pos.x < max_x && t.pos.x + t.size_x > min_x && t.pos.z < max_z &&
              t.pos.z + t.size_z > min_z))
            continue;

        if (t.kind == medipack && o.kind == player) {
            o.health = begrenzt(int64_t{o.health} + t.health);
            t.kind = kind_free;
            if (o.health > kMedipackGrenze) o.health = kMedipackGrenze;
            log_printf("Medipack genommen\n");
        }
        if ((t.kind == player || t.kind == hunter || t.kind == drifter || t.kind == boss) &&
            j != skip)
            break;
    }
    if (j == kObjektAnzahl) return 0;

    Objekt& t = Objekte[j];
    const int ht = t.health;
    const int ho = o.health;
    t.health = begrenzt(int64_t{ht} - ho);
    o.health = begrenzt(int64_t{ho} - ht);

    if (t.health <= 0) {
        Objekt_explodieren(j);
        Explosionsgeraeusch();
    }
    if (o.health > 0) return 1;

    Objekt_explodieren(slot);
    Explosionsgeraeusch();
    return 0;
}

void Spieler_zuruecksetzen() {
    raketen = 3;
    weapon_mode = 2;
}
