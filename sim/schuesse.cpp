#include "sim/schuesse.h"

#include <new>

#include "base/frame_state.h"
#include "base/log.h"
#include "math/rand.h"
#include "sim/partikel.h"
#include "sim/treffer.h"
#include "sound/dsound.h"

Schuss_Knoten* shot_list = nullptr;
int32_t shot_count = 0;
int32_t shot_alloc_fail = 0;

void Schuesse_zuruecksetzen() {
    while (shot_list != nullptr) Liste_entfernen(&shot_list, 0);
    shot_count = 0;
    shot_alloc_fail = 0;
}

namespace {

constexpr int32_t kStartAlter = 20;
constexpr int32_t kHoechstalter = 100;
constexpr float kObererRand = -10.0f;
constexpr int kSpurPartikel = 8;

// The last node appended to a list, so that appending need not walk the
// whole list each time. Unlinking the node moves it back to its
// predecessor; it is only used while it is still the last node.
Schuss_Knoten** g_ende_liste = nullptr;
Schuss_Knoten* g_ende = nullptr;

// Unlinks node (whose predecessor is prev, or null at the head) and frees
// the node and its record.
void aushaengen(Schuss_Knoten** list, Schuss_Knoten* prev, Schuss_Knoten* node) {
    if (prev == nullptr)
        *list = node->next;
    else
        prev->next = node->next;
    if (list == g_ende_liste && node == g_ende) g_ende = prev;
    delete node->schuss;
    delete node;
}

void Raketenspur(const Laserschuss& s, int32_t* partikel_start) {
    const float spur_z = s.owner == 0 ? s.pos.z + 0.5f : s.pos.z - 0.5f;
    for (int i = 0; i < kSpurPartikel; ++i) {
        const int r1 = rng::rand();
        const D3DVECTOR vel = {static_cast<float>(6 - r1 % 12) / 100.0f, 0.0f, 0.0f};
        const D3DVECTOR pos = {s.pos.x, s.pos.y, spur_z};
        const int r2 = rng::rand();
        Partikel_erzeugen_ab(partikel_start, pos, vel, 15 - r2 % 8);
    }
}

}  // namespace

int32_t Liste_anhaengen(Schuss_Knoten** list, Laserschuss* schuss) {
    if (shot_alloc_fail != 0) return 1;
    Schuss_Knoten* node = new (std::nothrow) Schuss_Knoten{schuss, nullptr};
    if (node == nullptr) return 1;
    Schuss_Knoten** ende = list;
    if (list == g_ende_liste && g_ende != nullptr && *list != nullptr && g_ende->next == nullptr)
        ende = &g_ende->next;
    while (*ende != nullptr) ende = &(*ende)->next;
    *ende = node;
    g_ende_liste = list;
    g_ende = node;
    return 0;
}

int32_t Liste_entfernen(Schuss_Knoten** list, int32_t position) {
    if (position < 0) return 2;
    Schuss_Knoten* prev = nullptr;
    Schuss_Knoten* node = *list;
    for (int32_t i = 0; node != nullptr && i < position; ++i) {
        prev = node;
        node = node->next;
    }
    if (node == nullptr) return 2;
    aushaengen(list, prev, node);
    return 0;
}

int32_t Laserschuss_erzeugen(D3DVECTOR pos, D3DVECTOR dir, int32_t damage, int32_t owner,
                             int32_t kind) {
    Laserschuss* s = new (std::nothrow) Laserschuss{kind, damage, kStartAlter, owner, pos, dir};
    if (s == nullptr) {
        log_printf("Laserschuss_erzeugen() fehlgeschlagen \n");
        return 0;
    }
    // Five steps ahead of the shooter's point.
    s->pos.x += 5 * dir.x;
    s->pos.z += 5 * dir.z;

    if (Liste_anhaengen(&shot_list, s) != 0) {
        log_printf("Laserschuss_erzeugen() fehlgeschlagen \n");
        delete s;
        return 0;
    }
    ++shot_count;

    if (kind == 0)
        DSound_neu_abspielen(kGeraeuschLaser, -1200);
    else if (kind == 1)
        DSound_neu_abspielen(kGeraeuschRakete, -1000);
    return 1;
}

int32_t Schuesse_bewegen() {
    // Walking with the predecessor at hand unlinks a retired shot exactly as
    // Liste_entfernen at its position would, without walking from the head.
    Schuss_Knoten* prev = nullptr;
    // No particle is freed during this pass, so all its particles (bursts
    // and trails) are spawned in one row.
    int32_t partikel_start = 0;
    Trefferraster raster;
    raster.aufbauen();
    Schuss_Knoten* node = shot_list;
    while (node != nullptr) {
        Schuss_Knoten* const next = node->next;
        Laserschuss& s = *node->schuss;

        const int32_t hit = raster.pruefen(s, &partikel_start);
        if (s.age > kHoechstalter || hit == 1 || s.pos.z < kObererRand) {
            --shot_count;
            aushaengen(&shot_list, prev, node);
            node = next;
            continue;
        }

        s.pos.x += 2 * s.dir.x * speed_factor;
        s.pos.z += 2 * s.dir.z * speed_factor;
        ++s.age;

        if (s.kind == 1) Raketenspur(s, &partikel_start);

        prev = node;
        node = next;
    }
    return 1;
}
