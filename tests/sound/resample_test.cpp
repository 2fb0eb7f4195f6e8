// The rate converter: the same samples on every build, the length and level
// the mixer relies on, and no overflow at the extremes of rate and level.
// Its frequency response and its images and aliases are measured against
// SDL2's converter in tests/sdl_oracle/resample_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/audio/soft/mixer.h"

namespace {

// Stereo noise from a fixed generator: every build gets the same input.
std::vector<int16_t> noise(uint32_t frames, uint32_t seed) {
    std::vector<int16_t> v(size_t(frames) * 2);
    for (int16_t& s : v) {
        seed = seed * 1664525u + 1013904223u;
        s = int16_t(seed >> 16);
    }
    return v;
}

uint64_t fnv1a(const std::vector<int16_t>& v) {
    uint64_t h = 14695981039346656037ull;
    for (int16_t s : v) {
        for (int i = 0; i < 2; ++i) {
            h ^= (uint16_t(s) >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

std::vector<int16_t> resample(uint32_t rate, const std::vector<int16_t>& stereo) {
    std::vector<int16_t> out;
    EXPECT_TRUE(snd::resample_to_mix_rate(rate, stereo.data(), uint32_t(stereo.size() / 2), &out));
    return out;
}

// The samples of the desktop, headless, browser and Windows builds: a hash of
// each output, the same wherever these tests run (the hashes came out alike
// from g++, clang, MinGW under Wine and Emscripten under node). A new filter
// changes them on purpose; anything else that changes them makes one build
// sound unlike another.
TEST(Resample, SameSamplesOnEveryBuild) {
    const struct {
        uint32_t rate;
        uint64_t hash;
    } cases[] = {
        {snd::kMinRate, 0x4c2fe90e98d6da35}, {11025, 0x3309826e9b131569},
        {22050, 0xfbfc87f93f9d6fdb},         {32000, 0x934c1188ce35a955},
        {48000, 0xf96f85def09ec6af},         {snd::kMaxRate, 0x63bae15bff33e5e8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::vector<int16_t> out = resample(c.rate, noise(1000, c.rate));
        EXPECT_EQ(fnv1a(out), c.hash) << std::hex << fnv1a(out);
    }
}

TEST(Resample, LengthAndLevel) {
    for (uint32_t rate : {snd::kMinRate, 11025u, 22050u, 44099u, 44101u, 96000u, snd::kMaxRate}) {
        SCOPED_TRACE(rate);
        for (uint32_t frames : {1u, 2u, 1000u}) {
            SCOPED_TRACE(frames);
            const std::vector<int16_t> in(size_t(frames) * 2, 10000);
            const std::vector<int16_t> out = resample(rate, in);
            // Every source frame's time is covered, rounded up to whole mix frames.
            const uint64_t expected = (uint64_t(frames) * snd::kMixRate + rate - 1) / rate;
            ASSERT_EQ(out.size(), expected * 2);
            if (frames == 1000) {  // away from both ends a constant stays what it is
                const size_t mid = out.size() / 4 * 2;
                EXPECT_NEAR(out[mid], 10000, 1);
                EXPECT_EQ(out[mid], out[mid + 1]);
            }
        }
    }
}

TEST(Resample, FullScaleClipsWithoutOverflow) {
    // A square wave at full scale rings past the limits next to each edge: the
    // sums are clamped, not wrapped.
    for (uint32_t rate : {snd::kMinRate, 22050u, snd::kMaxRate}) {
        SCOPED_TRACE(rate);
        std::vector<int16_t> in(4000);
        for (size_t i = 0; i < in.size(); ++i) in[i] = (i / 2 / 7) % 2 ? 32767 : -32768;
        const std::vector<int16_t> out = resample(rate, in);
        int16_t lo = 0, hi = 0;
        for (int16_t s : out) lo = std::min(lo, s), hi = std::max(hi, s);
        EXPECT_EQ(hi, 32767);
        EXPECT_EQ(lo, -32768);
    }
}

}  // namespace
