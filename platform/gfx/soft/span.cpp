// The choice of the span kernels: the widest set the processor has.
#include "platform/gfx/soft/span.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__aarch64__) && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

namespace gfx::span {

namespace {

bool has(Level level) {
#if defined(__x86_64__) || defined(__i386__)
    switch (level) {
        case kAvx2: return __builtin_cpu_supports("avx2");
        case kAvx512:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
        case kNeon: return false;
        default: return true;
    }
#elif defined(__aarch64__)
    // Advanced SIMD is part of every 64-bit ARM processor Linux runs on; the
    // kernel says so all the same.
#if defined(__linux__)
    if (level == kNeon) return (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0;
#else
    if (level == kNeon) return true;
#endif
    return level == kScalar;
#elif defined(__wasm_simd128__)
    // The browser build with wasm SIMD: its own kernels (span_wasm.cpp) stand
    // at the SSE2 level.
    return level <= kSse2;
#else
    return level == kScalar;
#endif
}

}  // namespace

const char* name(Level level) {
    switch (level) {
        case kSse2: return "sse2";
        case kAvx2: return "avx2";
        case kAvx512: return "avx512";
        case kNeon: return "neon";
        default: return "scalar";
    }
}

const Kernels* kernels(Level level) {
    if (!has(level)) return nullptr;
    switch (level) {
        case kSse2: return wasm_kernels() != nullptr ? wasm_kernels() : sse2_kernels();
        case kAvx2: return avx2_kernels();
        case kAvx512: return avx512_kernels();
        case kNeon: return neon_kernels();
        default: return nullptr;
    }
}

Level choose() {
    Level limit = Level(kLevels - 1);
    if (const char* asked = std::getenv("STERNHATZ_SPANS"); asked != nullptr && *asked != '\0') {
        int named = -1;
        for (int l = 0; l < kLevels; ++l)
            if (std::strcmp(asked, name(Level(l))) == 0) named = l;
        if (named >= 0) {
            limit = Level(named);
        } else {
            // Said once: every device asks.
            static bool said = false;
            if (!said)
                std::fprintf(stderr,
                             "STERNHATZ_SPANS=%s: not understood (scalar, sse2, avx2 or avx512); "
                             "the widest this processor has\n",
                             asked);
            said = true;
        }
    }
    for (int l = limit; l > kScalar; --l)
        if (kernels(Level(l)) != nullptr) return Level(l);
    return kScalar;
}

}  // namespace gfx::span
