// Memory of the platform layer. A call of the game that needs memory the
// layer cannot get answers with its area's kErrOutOfMemory (or, where the
// call has no result code, with its documented failure value); no allocation
// on a path the game calls throws std::bad_alloc into the game. The blocks
// of those paths are taken through the helpers below, so that tests can make
// them fail on purpose with allocation_limit().
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

namespace plat {

// Counts a call down: true once its calls have run out. remaining is how
// many more calls succeed before every later one fails; -1 never fails.
inline bool countdown_fails(int& remaining) {
    if (remaining < 0) return false;
    if (remaining == 0) return true;
    --remaining;
    return false;
}

// How many more blocks the layer hands out through the helpers below before
// it refuses every later one; -1 (the default) sets no limit. For tests and
// the headless backend; plat::headless::reset() lifts it again.
inline int& allocation_limit() {
    static int limit = -1;
    return limit;
}

// A value-initialised array of count elements; null when memory is short.
template <class T>
std::unique_ptr<T[]> new_array(size_t count) noexcept {
    if (countdown_fails(allocation_limit())) return nullptr;
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]());
}

// A new object made from args; null when memory is short. The constructor
// must take no memory of its own (pass in what it needs).
template <class T, class... Args>
T* new_object(Args&&... args) noexcept {
    if (countdown_fails(allocation_limit())) return nullptr;
    return new (std::nothrow) T(std::forward<Args>(args)...);
}

// Runs a step that takes memory from the standard library (a vector's
// resize or push_back, a string copy); false when memory is short, with
// what the step touched as it was (the library's strong guarantee for
// these calls).
template <class Step>
bool try_allocate(Step&& step) noexcept {
    if (countdown_fails(allocation_limit())) return false;
    try {
        step();
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

}  // namespace plat
