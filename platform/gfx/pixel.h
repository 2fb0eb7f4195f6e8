// R5G6B5 pixel arithmetic of the software device.
//
// Rounding: 8-bit channels are narrowed to 5 or 6 bits by rounding to the
// nearest step (c5 = (c8 * 31 + 127) / 255), and widened back by repeating
// their top bits (r8 = r5 * 8 + r5 / 4, g8 = g6 * 4 + g6 / 16). Widening and
// narrowing again gives the same pixel back, so a fully transparent texel
// leaves the pixel under it untouched bit for bit.
#pragma once

#include <cstdint>

namespace gfx::pixel {

constexpr uint32_t narrow5(uint32_t c8) { return (c8 * 31 + 127) / 255; }
constexpr uint32_t narrow6(uint32_t c8) { return (c8 * 63 + 127) / 255; }
constexpr uint32_t widen5(uint32_t c5) { return (c5 << 3) | (c5 >> 2); }
constexpr uint32_t widen6(uint32_t c6) { return (c6 << 2) | (c6 >> 4); }

// A whole pixel widened to 0x00RRGGBB.
constexpr uint32_t widen(uint16_t p) {
    return (widen5(p >> 11u) << 16) | (widen6((p >> 5u) & 63u) << 8) | widen5(p & 31u);
}

// x / 255 rounded to nearest, for x in 0 .. 255 * 255.
constexpr uint32_t div255_round(uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

constexpr uint16_t pack(uint32_t r8, uint32_t g8, uint32_t b8) {
    return uint16_t((narrow5(r8) << 11) | (narrow6(g8) << 5) | narrow5(b8));
}

constexpr uint16_t pack_argb(uint32_t argb) {
    return pack((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// Lookup tables for the per-pixel work: narrowing from 8 bits already shifted
// into place, and widening the three fields of a pixel.
struct Tables {
    uint16_t red[256];    // narrow5(c) << 11
    uint16_t green[256];  // narrow6(c) << 5
    uint16_t blue[256];   // narrow5(c)
    uint8_t wide5[32];
    uint8_t wide6[64];
    constexpr Tables() : red(), green(), blue(), wide5(), wide6() {
        for (uint32_t c = 0; c < 256; ++c) {
            red[c] = uint16_t(narrow5(c) << 11);
            green[c] = uint16_t(narrow6(c) << 5);
            blue[c] = uint16_t(narrow5(c));
        }
        for (uint32_t c = 0; c < 32; ++c) wide5[c] = uint8_t(widen5(c));
        for (uint32_t c = 0; c < 64; ++c) wide6[c] = uint8_t(widen6(c));
    }
};
inline constexpr Tables kTables{};

}  // namespace gfx::pixel
