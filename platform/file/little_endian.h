// Little-endian numbers of 1 to 4 bytes, as the BMP and WAV files the
// platform layer reads and writes store them.
#pragma once

#include <cstdint>

namespace plat {

// The little-endian number of the given width (1 to 4 bytes) at p.
inline uint32_t read_le(const unsigned char* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// Writes the low bytes of v at p, least significant first.
inline void write_le(unsigned char* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace plat
