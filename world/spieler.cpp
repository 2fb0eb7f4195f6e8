/*
 * Turns held keys into velocity and shots for the object in slot 0. Both weapons use that slot's
 * timer as their cooldown, so firing one delays the other, and rockets also draw on a limited
 * stock.
 */
#include "world/spieler.h"

#include <cstdint>

#include "base/frame_state.h"
#include "input/key_flags.h"
#include "sim/schuesse.h"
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

}  // namespace

void Bewegungstasten() {
    Objekt& p = Objekte[0];
    // Opposite keys don't cancel: the later test overwrites, so kTasteOben with kTasteUnten gives
    // z +0.1.
    if (key_flags[kTasteOben] != 0) p.vel.z = -kSpielerSchritt;
    if (key_flags[kTasteUnten] != 0) p.vel.z = kSpielerSchritt;
    if (key_flags[kTasteRechts] != 0) p.vel.x = kSpielerSchritt;
    if (key_flags[kTasteLinks] != 0) p.vel.x = -kSpielerSchritt;
}

void Feuertasten() {
    Objekt& p = Objekte[0];
    // pos is a corner: x 2 with size 1 gives 2.5, and the double laser fires from 2.3 and 2.7.
    const float mitte_x = p.pos.x + p.size_x / 2;

    // At speed_factor 0.5 the laser needs 24 frames between shots.
    if (key_flags[kTasteLaser] != 0 && static_cast<float>(p.timer) * speed_factor >= kLaserTakt) {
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

    // A laser shot above has just zeroed the timer, so both can't fire in one frame.
    if (key_flags[kTasteRakete] != 0 &&
        static_cast<float>(p.timer) * speed_factor >= kRaketenTakt && raketen > 0) {
        p.timer = 0;
        --raketen;
        Laserschuss_erzeugen({mitte_x, p.pos.y, p.pos.z}, kSchussRichtung, kRaketenSchaden, 0, 1);
    }
}

void Spieler_zuruecksetzen() {
    raketen = 3;
    weapon_mode = 2;
}
