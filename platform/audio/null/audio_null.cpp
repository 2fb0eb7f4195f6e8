// The null sound output: it opens, and nothing pulls the mix.
#include "platform/audio/backend.h"

namespace snd::backend {

bool open() { return true; }
void close() {}
void lock() {}
void unlock() {}

}  // namespace snd::backend
