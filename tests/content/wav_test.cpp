// The three sound files of data/: RIFF WAVE, PCM,
// 16-bit mono at 22050 or 44100 Hz, the canonical 16-byte "fmt " chunk and
// then the "data" chunk; no clicks at either end and peaks below full scale.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/content/content_files.h"

namespace {

using content_test::data_dir;
using content_test::read_bytes;
using content_test::u16;
using content_test::u32;

struct WavCase {
    const char* file;
    double min_seconds, max_seconds;
};

const WavCase kCases[] = {
    // slot 0, the laser: restarted at most every 12 frames (0.24 s)
    {"sound0.wav", 0.05, 0.24},
    // slot 1, the explosion
    {"sound1.wav", 0.4, 2.0},
    // slot 2, the rocket launch: a rocket at most every 30 frames (0.6 s)
    {"sound2.wav", 0.2, 1.0},
};

class WavFile : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavFile, IsCanonicalPcm16Mono) {
    const WavCase& c = GetParam();
    std::vector<uint8_t> b = read_bytes(data_dir() + "/" + c.file);
    ASSERT_GE(b.size(), 44u) << c.file << " missing or too short";
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(u32(b, 4), b.size() - 8) << "RIFF size";
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 12), "WAVE");
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 16), "fmt ");
    EXPECT_EQ(u32(b, 16), 16u) << "canonical PCM format chunk";
    EXPECT_EQ(u16(b, 20), 1u) << "PCM";
    EXPECT_EQ(u16(b, 22), 1u) << "mono";
    uint32_t rate = u32(b, 24);
    EXPECT_TRUE(rate == 22050u || rate == 44100u) << rate;
    EXPECT_EQ(u32(b, 28), rate * 2) << "bytes per second";
    EXPECT_EQ(u16(b, 32), 2u) << "block alignment";
    EXPECT_EQ(u16(b, 34), 16u) << "bits per sample";
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(u32(b, 40), b.size() - 44) << "data chunk size";
    EXPECT_EQ(u32(b, 40) % 2, 0u);
    double seconds = (b.size() - 44) / 2.0 / rate;
    EXPECT_GE(seconds, c.min_seconds);
    EXPECT_LE(seconds, c.max_seconds);
}

TEST_P(WavFile, StartsAndEndsSilentAndStaysBelowFullScale) {
    const WavCase& c = GetParam();
    std::vector<uint8_t> b = read_bytes(data_dir() + "/" + c.file);
    ASSERT_GT(b.size(), 44u + 200u);
    std::vector<int> s;
    for (size_t i = 44; i + 1 < b.size(); i += 2) s.push_back(static_cast<int16_t>(u16(b, i)));
    int peak = 0;
    double sum = 0, sum2 = 0;
    for (int v : s) {
        peak = std::max(peak, std::abs(v));
        sum += v;
        sum2 += static_cast<double>(v) * v;
    }
    EXPECT_LT(peak, 32767) << "clipped";
    EXPECT_GT(peak, 8000) << "too quiet to hear";
    EXPECT_LE(std::abs(s.front()), 64) << "click at the start";
    EXPECT_LE(std::abs(s.back()), 64) << "click at the end";
    // a fade: the first and last 8 samples stay small
    for (int i = 0; i < 8; ++i) {
        EXPECT_LE(std::abs(s[i]), 1000) << "sample " << i;
        EXPECT_LE(std::abs(s[s.size() - 1 - i]), 1000) << "sample " << s.size() - 1 - i;
    }
    // no large DC offset
    EXPECT_LT(std::abs(sum / s.size()), 0.05 * std::sqrt(sum2 / s.size()) + 50.0);
}

INSTANTIATE_TEST_SUITE_P(Sounds, WavFile, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.file;
    return n.substr(0, n.find('.'));
});

}  // namespace
