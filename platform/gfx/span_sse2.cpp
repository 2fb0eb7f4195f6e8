// The eight-lane span kernel for SSE2, which every x86-64 processor has (and
// the browser build's wasm SIMD when it is built with -msse2), so this file
// needs no flags of its own.
#include "platform/gfx/pixel.h"
#include "platform/gfx/span.h"

namespace gfx::span {

#if defined(__SSE2__)
namespace {

// Eight pixels of a blended run at a time. A last group of kMinMasked to
// seven pixels is drawn through a lane mask when the row has room for eight
// pixels there (the lanes past the run write back what they read).
template <bool kDepth>
int blend_row_x8(const Row& r) {
    const uint32_t* const argb = r.argb;
    uint16_t* const color = r.color;
    uint16_t* const depth = r.depth;
    const int count = r.count;
    const int64_t dtu = r.dtu;
    int64_t tu = r.tu;
    const __m128i zero = _mm_setzero_si128();
    const __m128i dvec = _mm_set1_epi16(int16_t(r.z));
    const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    constexpr int kMinMasked = 5;
    int i = 0;
    for (; i < count && i + 8 <= r.room; i += 8) {
        const int left = count - i;
        if (left < kMinMasked) break;  // a few pixels: cheaper one by one
        uint32_t tx[8];
        int64_t t = tu;
        tx[0] = uint32_t(t >> kFrac), t += dtu;
        tx[1] = uint32_t(t >> kFrac), t += dtu;
        tx[2] = uint32_t(t >> kFrac), t += dtu;
        tx[3] = uint32_t(t >> kFrac), t += dtu;
        tx[4] = uint32_t(t >> kFrac), t += dtu;
        tx[5] = uint32_t(t >> kFrac), t += dtu;
        tx[6] = uint32_t(t >> kFrac), t += dtu;
        tx[7] = uint32_t(t >> kFrac), t += dtu;
        tu = t;
        // Lanes past the run read the first texel instead of one outside.
        if (left < 8)
            for (int k = left; k < 8; ++k) tx[k] = tx[0];
        __m128i pass = _mm_cmplt_epi16(lane, _mm_set1_epi16(int16_t(left < 8 ? left : 8)));
        __m128i dst_depth = zero;
        if (kDepth) {
            dst_depth = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i));
            // d <= depth, unsigned: the saturated difference is zero.
            pass = _mm_and_si128(pass, _mm_cmpeq_epi16(_mm_subs_epu16(dvec, dst_depth), zero));
            if (_mm_movemask_epi8(pass) == 0) continue;
        }
        const __m128i dst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(color + i));
        const __m128i t0 =
            _mm_setr_epi32(int(argb[tx[0]]), int(argb[tx[1]]), int(argb[tx[2]]), int(argb[tx[3]]));
        const __m128i t1 =
            _mm_setr_epi32(int(argb[tx[4]]), int(argb[tx[5]]), int(argb[tx[6]]), int(argb[tx[7]]));
        // Texels with any alpha are opaque (colour-keyed images).
        const __m128i clear = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_srli_epi32(t0, 24), zero),
                                              _mm_cmpeq_epi32(_mm_srli_epi32(t1, 24), zero));
        const __m128i write = _mm_andnot_si128(clear, pass);
        const __m128i out = _mm_or_si128(_mm_and_si128(write, pixel::blend8(t0, t1, r.alpha, dst)),
                                         _mm_andnot_si128(write, dst));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(color + i), out);
        if (kDepth) {
            const __m128i nd =
                _mm_or_si128(_mm_and_si128(pass, dvec), _mm_andnot_si128(pass, dst_depth));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + i), nd);
        }
    }
    return i < count ? i : count;
}

// Copying runs stay scalar at this level: eight lanes gain nothing there.
constexpr Kernels kSse2Set = {
    {{nullptr, nullptr, blend_row_x8<false>}, {nullptr, nullptr, blend_row_x8<true>}},
    {0, 0, 1},
    {}};
}  // namespace
#endif

const Kernels* sse2_kernels() {
#if defined(__SSE2__)
    return &kSse2Set;
#else
    return nullptr;
#endif
}

}  // namespace gfx::span
