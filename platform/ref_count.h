// The reference count of the layer's objects, which the game holds as it held
// COM's: an object is made with one reference, and the release of the last
// one deletes it. A class T derives from RefCounted<T>, and makes it a friend
// where its destructor is private.
#pragma once

#include <cstdint>

namespace plat {

template <class T>
class RefCounted {
public:
    uint32_t add_ref() { return ++refs_; }
    // One reference less: how many are left; the last one deletes the object.
    uint32_t drop_ref() {
        const uint32_t left = --refs_;
        if (left == 0) delete static_cast<T*>(this);
        return left;
    }

private:
    uint32_t refs_ = 1;
};

}  // namespace plat
