/*
 * Chooses what one non-player object does next. Objekt_steuern picks a routine by kind, which sets
 * the object's velocity, fires through Laserschuss_erzeugen where the kind can shoot, and frees
 * the slot by setting kind to kind_free. Hunters, gunners and the boss aim by the position of slot
 * 0. Larger z lies further down the field. Positions stay untouched here, except that an explosion
 * shifts its corner as it grows.
 */
#include "sim/verhalten.h"

#include "base/frame_state.h"
#include "sim/schuesse.h"
#include "world/bildzeilen.h"
#include "world/objekte.h"

namespace {

constexpr float kSeitwaerts = 0.05f;
constexpr D3DVECTOR kSchussRichtung = {0.0f, 0.0f, 0.1f};

constexpr float kJaegerTakt = 30.0f;
constexpr float kSchuetzeTakt = 25.0f;
constexpr float kBossTakt = 30.0f;
constexpr float kDrifterTakt = 10.0f;
constexpr float kExplosionTakt = 3.0f;

constexpr float kJaegerReichweite = 15.0f;
constexpr float kSchuetzeReichweite = 16.0f;
constexpr float kBossReichweite = 20.0f;

constexpr float kBossVorruecken = 12.0f;
constexpr float kBossZurueck = 11.0f;
constexpr float kBossRueckzugsgrenze = -11.0f;

constexpr float kDrifterEinflugLinie = -12.0f;
constexpr float kDrifterEinflugTempo = 0.1f;
constexpr float kUntererRand = 15.0f;

// speed_factor scales the timer: at 0.5, a threshold of 30 is reached when timer is 60. The caller
// resets timer once it acts.
bool takt_erreicht(const Objekt& o, float schwelle) {
    return static_cast<float>(o.timer) * speed_factor >= schwelle;
}

// Leaving the field at the bottom frees the slot; nothing else is cleared.
void unten_hinaus(Objekt& o) {
    if (o.pos.z >= kUntererRand) o.kind = kind_free;
}

// One laser from the middle of the object's lower edge.
void Laser_nach_unten(const Objekt& o, int32_t slot) {
    // The slot goes along as the owner, so that the hit test skips the shooter.
    Laserschuss_erzeugen({o.pos.x + o.size_x / 2, o.pos.y, o.pos.z + o.size_z}, kSchussRichtung, 5,
                         slot, 0);
}

// Compares left edges, and steers only while the player is further down. The timer is reset only
// by firing, so a hunter kept waiting by distance shoots on the first call that finds the player
// within 15 units.
void Jaeger(Objekt& o, const Objekt& p, int32_t slot) {
    float sx = 0;
    if (p.pos.z > o.pos.z) {
        if (p.pos.x > o.pos.x) sx = kSeitwaerts;
        if (p.pos.x < o.pos.x) sx = -kSeitwaerts;
        if (takt_erreicht(o, kJaegerTakt) && p.pos.z - o.pos.z <= kJaegerReichweite) {
            o.timer = 0;
            Laser_nach_unten(o, slot);
        }
    }
    o.vel = {sx, 0, o.speed};
    unten_hinaus(o);
}

void Schuetze(Objekt& o, const Objekt& p, int32_t slot) {
    if (p.pos.z > o.pos.z && takt_erreicht(o, kSchuetzeTakt) &&
        p.pos.z - o.pos.z <= kSchuetzeReichweite) {
        o.timer = 0;
        Laser_nach_unten(o, slot);
    }
    o.vel = {0, 0, o.speed};
    unten_hinaus(o);
}

void Drifter(Objekt& o) {
    if (takt_erreicht(o, kDrifterTakt)) {
        o.timer = 0;
        ++o.tex_col;
        if (o.tex_col >= kDrifterBilder) o.tex_col = 0;
    }
    if (o.pos.z < kDrifterEinflugLinie)
        o.vel = {0, 0, kDrifterEinflugTempo};
    else
        o.vel = {0, 0, o.speed};
    unten_hinaus(o);
}

// Five frames, each 10 % larger about the centre; the fifth step ends it.
void Explosion(Objekt& o) {
    if (!takt_erreicht(o, kExplosionTakt)) return;
    o.timer = 0;
    ++o.tex_col;
    // The old sizes serve both shift and growth: a size of 1 moves the corner by -0.05 and becomes
    // 1.1, so the centre stays put.
    const float sx = o.size_x;
    const float sz = o.size_z;
    o.pos.x -= sx / 20;
    o.pos.z -= sz / 20;
    o.size_x += sx / 10;
    o.size_z += sz / 10;
    if (o.tex_col >= kExplosionBilder) o.kind = kind_free;
}

void Boss(Objekt& o, const Objekt& p, int32_t slot) {
    float sx = 0;
    float sz = 0;
    if (p.pos.z > o.pos.z) {
        const float bc = o.pos.x + o.size_x / 2;
        const float pc = p.pos.x + p.size_x / 2;
        if (bc < pc) sx = kSeitwaerts;
        if (bc > pc) sx = -kSeitwaerts;
        if (takt_erreicht(o, kBossTakt) && p.pos.z - o.pos.z <= kBossReichweite) {
            o.timer = 0;
            const float y = o.pos.y;
            const float z = o.pos.z + 0.25f + o.size_z;
            Laserschuss_erzeugen({bc, y, z}, kSchussRichtung, 25, slot, 1);
            Laserschuss_erzeugen({bc - 0.5f, y, z}, kSchussRichtung, 5, slot, 0);
            Laserschuss_erzeugen({bc + 0.5f, y, z}, kSchussRichtung, 5, slot, 0);
        }
    }
    // Between 11 and 12 units the boss holds its depth instead of swinging about a single limit.
    // With the player at z 5 it advances from -8 (distance 13), holds at -6.5 (11.5) and backs off
    // at -5 (10). A player above it gives a negative distance, which also means backing off, until
    // z reaches -11.
    const float d = p.pos.z - o.pos.z;
    if (d > kBossVorruecken) sz = o.speed;
    if (d < kBossZurueck && o.pos.z > kBossRueckzugsgrenze) sz = -o.speed;
    o.vel = {sx, 0, sz};
    unten_hinaus(o);
}

}  // namespace

int32_t Objekt_steuern(int32_t slot) {
    Objekt& o = Objekte[slot];
    const Objekt& p = Objekte[0];  // the player is slot 0, whatever it holds
    switch (o.kind) {
        case hunter: Jaeger(o, p, slot); break;
        case gunner: Schuetze(o, p, slot); break;
        case drifter: Drifter(o); break;
        case explosion: Explosion(o); break;
        case boss: Boss(o, p, slot); break;
        case medipack:
            o.vel = {0, 0, o.speed};
            unten_hinaus(o);
            break;
        default: break;  // the player and unknown kinds do nothing here
    }
    return 1;
}
