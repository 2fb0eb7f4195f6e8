#include "sim/treffer.h"

#include <climits>

#include "math/rand.h"
#include "sim/partikel.h"
#include "sound/dsound.h"
#include "world/objekte.h"

namespace {

constexpr float kZweiterPunkt = 0.4f;
constexpr int kTruemmer = 50;

bool trifft(const Laserschuss& s, const Objekt& o) {
    const float x1 = s.pos.x;
    const float z1 = s.pos.z;
    if (x1 > o.pos.x && o.pos.x + o.size_x > x1 && z1 > o.pos.z && o.pos.z + o.size_z > z1)
        return true;
    const float x2 = s.pos.x + kZweiterPunkt;
    const float z2 = s.pos.z + kZweiterPunkt;
    return x2 > o.pos.x && o.pos.x + o.size_x > x2 && z2 > o.pos.z && o.pos.z + o.size_z > z2;
}

void Explosionsgeraeusch() {
    DSound_stoppen(1);
    DSound_abspielen(1, 0, -500);
}

// 50 particles from the centre of the object's box.
void Truemmer(const Objekt& o, int32_t* partikel_start) {
    const D3DVECTOR mitte = {o.pos.x + o.size_x / 2, o.pos.y, o.pos.z + o.size_z / 2};
    for (int i = 0; i < kTruemmer; ++i) {
        const int r1 = rng::rand();
        const int r2 = rng::rand();
        const int r3 = rng::rand();
        const D3DVECTOR vel = {static_cast<float>(6 - r3 % 12) / 100.0f,
                               static_cast<float>(6 - r2 % 12) / 100.0f,
                               static_cast<float>(6 - r1 % 12) / 100.0f};
        const int r4 = rng::rand();
        Partikel_erzeugen_ab(partikel_start, mitte, vel, 25 - r4 % 8);
    }
}

}  // namespace

int32_t Treffer_pruefen(const Laserschuss& schuss) {
    int32_t partikel_start = 0;
    return Treffer_pruefen(schuss, &partikel_start);
}

int32_t Treffer_pruefen(const Laserschuss& schuss, int32_t* partikel_start) {
    int slot = 0;
    for (; slot < kObjektAnzahl; ++slot) {
        const Objekt& o = Objekte[slot];
        if (o.kind == kind_free || o.kind == explosion || o.kind == medipack) continue;
        if (slot == schuss.owner) continue;
        if (trifft(schuss, o)) break;
    }
    if (slot == kObjektAnzahl) return 0;

    Objekt& ziel = Objekte[slot];
    // Health from a level file may be anything an int holds: stop at the
    // bottom of the range instead of wrapping round.
    const long long rest = static_cast<long long>(ziel.health) - schuss.damage;
    ziel.health = rest < INT_MIN ? INT_MIN : rest > INT_MAX ? INT_MAX : static_cast<int>(rest);

    if (ziel.health <= 0) {
        Objekt_explodieren(slot);
        Truemmer(ziel, partikel_start);
        Explosionsgeraeusch();
    } else if (schuss.kind == 1) {
        Objekt einschlag{};
        einschlag.kind = explosion;
        einschlag.pos = schuss.pos;
        einschlag.vel = {0, 0, 0};
        einschlag.health = 0;
        einschlag.size_x = 1;
        einschlag.size_z = 1;
        einschlag.timer = 0;
        einschlag.tex_col = 0;
        Objekt_erstellen(einschlag);
        Explosionsgeraeusch();
    }
    return 1;
}
