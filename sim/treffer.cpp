#include "sim/treffer.h"

#include "math/rand.h"
#include "sim/partikel.h"
#include "sound/dsound.h"
#include "world/objekte.h"

int32_t treffer_ohne_raster = 0;

namespace {

constexpr float kZweiterPunkt = 0.4f;
constexpr int kTruemmer = 50;

static_assert(kObjektAnzahl <= 64, "one bit per slot");

bool trefferbar(const Objekt& o) {
    return o.kind != kind_free && o.kind != explosion && o.kind != medipack;
}

// Either test point strictly inside the object's box.
bool trifft(const Laserschuss& s, const Objekt& o) {
    const float x1 = s.pos.x;
    const float z1 = s.pos.z;
    if (x1 > o.pos.x && o.pos.x + o.size_x > x1 && z1 > o.pos.z && o.pos.z + o.size_z > z1)
        return true;
    const float x2 = s.pos.x + kZweiterPunkt;
    const float z2 = s.pos.z + kZweiterPunkt;
    return x2 > o.pos.x && o.pos.x + o.size_x > x2 && z2 > o.pos.z && o.pos.z + o.size_z > z2;
}

// The first slot, in slot order, that the shot hits; -1 for none.
int ziel_suchen(const Laserschuss& s) {
    for (int slot = 0; slot < kObjektAnzahl; ++slot) {
        const Objekt& o = Objekte[slot];
        if (!trefferbar(o) || slot == s.owner) continue;
        if (trifft(s, o)) return slot;
    }
    return -1;
}

// A shot's hit explodes a little quieter than a contact.
void Explosionsgeraeusch_Treffer() { DSound_neu_abspielen(kGeraeuschExplosion, -500); }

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

// Damage and its consequences on the target in slot. True when the target
// was destroyed.
bool Treffer_anwenden(const Laserschuss& schuss, int slot, int32_t* partikel_start) {
    Objekt& ziel = Objekte[slot];
    ziel.health = Gesundheit_begrenzt(int64_t{ziel.health} - schuss.damage);

    if (ziel.health <= 0) {
        Objekt_explodieren(slot);
        Truemmer(ziel, partikel_start);
        Explosionsgeraeusch_Treffer();
        return true;
    }
    if (schuss.kind == 1) {
        // A rocket that does not destroy leaves an explosion with its corner
        // at the point of impact.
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
        Explosionsgeraeusch_Treffer();
    }
    return false;
}

constexpr int kBaender = Trefferraster::kBaender;
constexpr float kRasterAnfang = Trefferraster::kAnfang;

// Monotone in v, so a < v < b gives band(a) <= band(v) <= band(b).
int band(float v) {
    if (!(v >= kRasterAnfang)) return 0;  // also not a number
    if (!(v < kRasterAnfang + kBaender)) return kBaender - 1;
    const int b = static_cast<int>(v - kRasterAnfang);
    return b < kBaender - 1 ? b : kBaender - 1;
}

uint64_t bit(int slot) { return uint64_t{1} << slot; }

}  // namespace

int32_t Treffer_pruefen(const Laserschuss& schuss) {
    int32_t partikel_start = 0;
    return Treffer_pruefen(schuss, &partikel_start);
}

int32_t Treffer_pruefen(const Laserschuss& schuss, int32_t* partikel_start) {
    const int slot = ziel_suchen(schuss);
    if (slot < 0) return 0;
    Treffer_anwenden(schuss, slot, partikel_start);
    return 1;
}

void Trefferraster::aufbauen() {
    for (int i = 0; i < kBaender; ++i) {
        in_spalte_[i] = 0;
        in_zeile_[i] = 0;
    }
    trefferbar_ = 0;
    for (int slot = 0; slot < kObjektAnzahl; ++slot) {
        const Objekt& o = Objekte[slot];
        if (!trefferbar(o)) continue;
        trefferbar_ |= bit(slot);
        // A point can only lie inside the box if its band lies between the
        // bands of the box's edges, as the hit test computes them.
        const int x_bis = band(o.pos.x + o.size_x);
        for (int b = band(o.pos.x); b <= x_bis; ++b) in_spalte_[b] |= bit(slot);
        const int z_bis = band(o.pos.z + o.size_z);
        for (int b = band(o.pos.z); b <= z_bis; ++b) in_zeile_[b] |= bit(slot);
    }
}

int32_t Trefferraster::pruefen(const Laserschuss& schuss, int32_t* partikel_start) {
    if (treffer_ohne_raster != 0) return Treffer_pruefen(schuss, partikel_start);

    const float x2 = schuss.pos.x + kZweiterPunkt;
    const float z2 = schuss.pos.z + kZweiterPunkt;
    uint64_t kandidaten = trefferbar_ & (in_spalte_[band(schuss.pos.x)] | in_spalte_[band(x2)]) &
                          (in_zeile_[band(schuss.pos.z)] | in_zeile_[band(z2)]);
    if (schuss.owner >= 0 && schuss.owner < kObjektAnzahl) kandidaten &= ~bit(schuss.owner);

    // Candidates in slot order; the first one hit is the target.
    while (kandidaten != 0) {
        const int slot = __builtin_ctzll(kandidaten);
        kandidaten &= kandidaten - 1;
        if (!trifft(schuss, Objekte[slot])) continue;
        if (Treffer_anwenden(schuss, slot, partikel_start)) trefferbar_ &= ~bit(slot);
        return 1;
    }
    return 0;
}
