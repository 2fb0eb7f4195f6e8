// Shots: laser bolts and rockets, heap records in a singly linked list.
// The records and nodes are recycled through free lists, so firing in steady
// play costs no heap allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "math/matrix.h"  // D3DVECTOR
#include "sim/blockvorrat.h"
#include "sim/laserschuss.h"

struct Schuss_Knoten {
    Laserschuss* schuss;
    Schuss_Knoten* next;

    static void* operator new(size_t n) { return aus_vorrat<Schuss_Knoten>(n); }
    static void* operator new(size_t n, const std::nothrow_t&) noexcept {
        return Blockvorrat<Schuss_Knoten>::nehmen(n);
    }
    static void operator delete(void* p) noexcept { Blockvorrat<Schuss_Knoten>::zurueckgeben(p); }
};

// Oldest shot first. Nodes are linked and unlinked only through the two list
// operations below, which keep track of the last node.
extern Schuss_Knoten* shot_list;
extern int32_t shot_count;

// Test hook: while nonzero, Liste_anhaengen fails as if memory were exhausted.
extern int32_t shot_alloc_fail;

// Frees every shot; the list, the count and the test hook back to their
// state at program start.
void Schuesse_zuruecksetzen();

// 0 on success, 1 when no node can be allocated (the list is unchanged).
int32_t Liste_anhaengen(Schuss_Knoten** list, Laserschuss* schuss);
// Unlinks and frees the node at position (0 = head) and its record; 0, or 2
// when there is no node at that position.
int32_t Liste_entfernen(Schuss_Knoten** list, int32_t position);

// 1 when the shot exists, 0 when it was not added.
int32_t Laserschuss_erzeugen(D3DVECTOR pos, D3DVECTOR dir, int32_t damage, int32_t owner,
                             int32_t kind);

// Hit test, move, retire and rocket trails of every shot. Always 1.
int32_t Schuesse_bewegen();
