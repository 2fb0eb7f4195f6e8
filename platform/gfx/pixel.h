// R5G6B5 pixel arithmetic of the software device.
//
// Rounding: 8-bit channels are narrowed to 5 or 6 bits by rounding to the
// nearest step (c5 = (c8 * 31 + 127) / 255), and widened back by repeating
// their top bits (r8 = r5 * 8 + r5 / 4, g8 = g6 * 4 + g6 / 16). Widening and
// narrowing again gives the same pixel back, so a fully transparent texel
// leaves the pixel under it untouched bit for bit.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Blending works on the three 8-bit channels of a colour at once, each in a
// 16-bit lane of one 64-bit word: blue in bits 0-15, red in 16-31, green in
// 32-47.
constexpr uint64_t lanes(uint32_t r8, uint32_t g8, uint32_t b8) {
    return b8 | (r8 << 16) | (uint64_t(g8) << 32);
}
// The lanes of a 0xAARRGGBB colour.
constexpr uint64_t lanes_of_argb(uint32_t argb) {
    return (argb & 0x00FF00FF) | (uint64_t(argb & 0xFF00) << 24);
}

// Lookup tables for the per-pixel work: narrowing from 8 bits already shifted
// into place, and widening the three fields of a pixel.
struct Tables {
    uint16_t red[256];    // narrow5(c) << 11
    uint16_t green[256];  // narrow6(c) << 5
    uint16_t blue[256];   // narrow5(c)
    uint8_t wide5[32];
    uint8_t wide6[64];
    // A pixel widened into lanes is wide_hi[p >> 8] + wide_lo[p & 255]: each
    // byte's bits land in bits of the widened channels the other byte leaves
    // zero (green's top three bits are repeated at its bottom).
    uint64_t wide_hi[256];
    uint64_t wide_lo[256];
    constexpr Tables() : red(), green(), blue(), wide5(), wide6(), wide_hi(), wide_lo() {
        for (uint32_t c = 0; c < 256; ++c) {
            red[c] = uint16_t(narrow5(c) << 11);
            green[c] = uint16_t(narrow6(c) << 5);
            blue[c] = uint16_t(narrow5(c));
        }
        for (uint32_t c = 0; c < 32; ++c) wide5[c] = uint8_t(widen5(c));
        for (uint32_t c = 0; c < 64; ++c) wide6[c] = uint8_t(widen6(c));
        for (uint32_t c = 0; c < 256; ++c) {
            const uint32_t hi = c << 8, lo = c;
            wide_hi[c] = lanes(widen5(hi >> 11), widen6((hi >> 5) & 63), 0);
            wide_lo[c] = lanes(0, widen6((lo >> 5) & 63), widen5(lo & 31));
        }
    }
};
inline constexpr Tables kTables{};

// A pixel's channels widened to 8 bits, in lanes.
inline uint64_t widen_lanes(uint16_t p) {
    return kTables.wide_hi[p >> 8] + kTables.wide_lo[p & 0xFF];
}

// Source lanes over the destination pixel at alpha a (0..255), each channel
// rounded to nearest, the result narrowed to R5G6B5 rounding to nearest.
inline uint16_t blend(uint64_t src, uint32_t a, uint16_t dst) {
    constexpr uint64_t kHalf = 0x0000'0080'0080'0080ull, kLow = 0x0000'00FF'00FF'00FFull;
    // Per lane: x = s*a + d*(255-a) + 128 <= 65153; (x + (x >> 8)) >> 8 = round(x / 255).
    uint64_t x = src * a + widen_lanes(dst) * (255 - a) + kHalf;
    x = ((x + ((x >> 8) & kLow)) >> 8) & kLow;
    return uint16_t(kTables.blue[x & 0xFF] | kTables.red[(x >> 16) & 0xFF] |
                    kTables.green[(x >> 32) & 0xFF]);
}

#if defined(__SSE2__)
// blend() for eight pixels at once, one per 16-bit lane: the texels'
// 0xAARRGGBB values in t0 (pixels 0-3) and t1 (4-7), a constant alpha
// (0..255) and the eight destination pixels. Lane by lane the same result.
[[gnu::always_inline]] inline __m128i blend8(__m128i t0, __m128i t1, uint32_t alpha, __m128i dst) {
    const __m128i m255 = _mm_set1_epi32(0xFF);
    const __m128i a = _mm_set1_epi16(int16_t(alpha)), inv_a = _mm_set1_epi16(int16_t(255 - alpha));
    const __m128i k128 = _mm_set1_epi16(128), k257 = _mm_set1_epi16(257);
    auto channel = [&](int shift) {
        return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(t0, shift), m255),
                               _mm_and_si128(_mm_srli_epi32(t1, shift), m255));
    };
    // The destination widened to 8 bits by repeating its top bits.
    const __m128i r5 = _mm_srli_epi16(dst, 11);
    const __m128i g6 = _mm_and_si128(_mm_srli_epi16(dst, 5), _mm_set1_epi16(63));
    const __m128i b5 = _mm_and_si128(dst, _mm_set1_epi16(31));
    const __m128i dr = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
    const __m128i dg = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
    const __m128i db = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
    // x = s*a + d*(255-a) + 128 <= 65153; (x + (x >> 8)) >> 8 = round(x / 255).
    auto mix = [&](__m128i sc, __m128i dc) {
        const __m128i x =
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(sc, a), _mm_mullo_epi16(dc, inv_a)), k128);
        return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
    };
    // Narrowing (c*n + 127) / 255 as ((c*n + 128) * 257) >> 16, the same for
    // every 8-bit c.
    auto narrow = [&](__m128i c, int n) {
        return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(int16_t(n))), k128),
                               k257);
    };
    const __m128i nr = narrow(mix(channel(16), dr), 31);
    const __m128i ng = narrow(mix(channel(8), dg), 63);
    const __m128i nb = narrow(mix(channel(0), db), 31);
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(nr, 11), _mm_slli_epi16(ng, 5)), nb);
}
#endif

}  // namespace gfx::pixel
