// A free list of equal blocks for the shot list's heap records. Blocks come
// from the heap in chunks and go back to the list, never to the heap, so a
// game in steady play allocates nothing per shot while the number of shots
// stays unbounded (a new chunk is taken whenever the list runs dry).
#pragma once

#include <cstddef>
#include <new>
#include <vector>

template <class T>
class Blockvorrat {
public:
    // A free block for one T, or null when the heap has no room for a chunk.
    static void* nehmen(size_t groesse) noexcept {
        if (groesse != sizeof(T)) return nullptr;
        if (frei_ == nullptr && !nachfuellen()) return nullptr;
        Block* b = frei_;
        frei_ = b->next;
        return b;
    }
    static void zurueckgeben(void* p) noexcept {
        if (p == nullptr) return;
        Block* b = static_cast<Block*>(p);
        b->next = frei_;
        frei_ = b;
    }

private:
    union Block {
        Block* next;
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    static constexpr size_t kBloeckeJeStueck = 256;

    static bool nachfuellen() noexcept {
        try {
            stuecke_.reserve(stuecke_.size() + 1);
        } catch (...) {
            return false;
        }
        Block* stueck =
            static_cast<Block*>(::operator new(sizeof(Block) * kBloeckeJeStueck, std::nothrow));
        if (stueck == nullptr) return false;
        stuecke_.push_back(stueck);
        for (size_t i = kBloeckeJeStueck; i-- > 0;) zurueckgeben(&stueck[i]);
        return true;
    }

    // Every chunk ever taken, so that its blocks stay reachable.
    static inline std::vector<Block*> stuecke_;
    static inline Block* frei_ = nullptr;
};

// The class-wide new and delete of a record kept in a Blockvorrat.
template <class T>
void* aus_vorrat(size_t groesse) {
    void* p = Blockvorrat<T>::nehmen(groesse);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
