// Wide pixel kernels for the runs of colour-keyed sprites, one set per kind
// of vector unit. A device picks the widest set the processor has when it is
// created; each kernel gives, pixel by pixel, what the rasterizer's scalar
// loop gives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx::span {

// Fraction bits of the fixed-point values the rasterizer steps: depth in
// depth-buffer steps, texture coordinates in texels. The kernels read texel
// coordinates in the same form.
constexpr int kFrac = 24;

// Narrowest first; kNeon, the 64-bit ARM processors' own, stands after the
// x86 levels, which an ARM processor never has. The environment variable
// STERNHATZ_SPANS ("scalar", "sse2", "avx2", "avx512" or "neon") keeps a
// device at or below the level it names: on ARM, any x86 name keeps it at the
// scalar loop.
enum Level { kScalar, kSse2, kAvx2, kAvx512, kNeon, kLevels };

// What happens to a texel that passes the depth test: kOpaque writes it
// whatever its alpha (no blending), kKeyed writes it when its alpha is not
// zero, kMix blends such texels at the run's constant alpha (1..254).
enum Op { kOpaque, kKeyed, kMix, kOps };

// One run of a sprite on one texture row at one depth that stays inside the
// row: the texel of pixel i is argb[(tu + i * dtu) >> 24], an index in the row.
struct Row {
    const uint32_t* argb;    // the texture row
    const uint16_t* rgb565;  // the same row narrowed (pixel::pack_argb)
    uint16_t* color;
    uint16_t* depth;
    int count;
    int room;  // pixels from the first to the end of its buffer row (0: not known)
    int64_t tu, dtu;
    uint16_t z;
    uint32_t alpha;
};

// Draws the first pixels of a run and returns how many; the caller draws the
// rest. Never reads or writes outside the run's texels and the row's room.
using Kernel = int (*)(const Row&);

// Every row of a sprite rectangle at one depth whose rows read the same texel
// columns: pixel i of row k reads texel (tu + i * dtu) >> 24 of texture row
// (tv + k * dtv) >> 24, and every one of them lies inside the texture.
struct Block {
    const uint32_t* argb;    // the texture, row by row
    const uint16_t* rgb565;  // the same narrowed
    uint32_t tex_w;
    uint16_t* color;  // the first pixel of the first row
    uint16_t* depth;
    size_t color_pitch, depth_pitch;
    int count, rows;
    int64_t tu, dtu, tv, dtv;
    uint16_t z;
    uint32_t alpha;
    // Pixels from the first of a row to the end of its buffer rows (0: not
    // known): a kernel may read and write back pixels past the row there.
    int room;
};

// Draws the whole block and answers true, or draws nothing and answers false
// (the caller then draws it row by row).
using BlockKernel = bool (*)(const Block&);

struct Kernels {
    Kernel run[2][kOps];  // [depth test on][op]; null: the caller draws it all
    // Shorter runs stay with the caller's loop, where they were measured to
    // be cheaper.
    int min_count[kOps];
    BlockKernel block[2][kOps];  // [depth test on][op]; null: row by row
};

// The kernels of a level; null when the level is the scalar loop or this
// processor (or this build) lacks it.
const Kernels* kernels(Level level);

// The widest level this processor has, no wider than STERNHATZ_SPANS allows.
Level choose();

const char* name(Level level);

// The kernel sets of the levels that have their own file; null in builds
// that cannot make them.
const Kernels* sse2_kernels();
const Kernels* avx2_kernels();
const Kernels* avx512_kernels();
const Kernels* neon_kernels();
// The browser's own kernels in wasm SIMD, which stand at the SSE2 level there.
const Kernels* wasm_kernels();

}  // namespace gfx::span
