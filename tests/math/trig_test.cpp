// The game's own sine and cosine against the C library's (glibc here): the
// float the game keeps must be the same, or a replay recorded on one build
// would go its own way on another.
#include "math/trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

float from_bits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Whether two doubles are at most one unit in the last place apart.
bool within_one_ulp(double a, double b) {
    if (a == b) return true;
    return std::nextafter(a, b) == b || std::nextafter(b, a) == a;
}

TEST(Trig, FloatResultsEqualTheCLibraryOverTheGamesAngles) {
    // Positive floats up to 4096 radians by their bit patterns (every
    // magnitude from the tiny ones up), and their negatives.
    const uint32_t last = 0x45800000u;  // 4096.0f
    for (uint32_t bits = 0; bits <= last; bits += 997) {
        for (const float angle : {from_bits(bits), -from_bits(bits)}) {
            const double x = angle;
            ASSERT_EQ(float(trig::sin(x)), float(std::sin(x))) << "sin " << angle;
            ASSERT_EQ(float(trig::cos(x)), float(std::cos(x))) << "cos " << angle;
            ASSERT_TRUE(within_one_ulp(trig::sin(x), std::sin(x))) << "sin " << angle;
            ASSERT_TRUE(within_one_ulp(trig::cos(x), std::cos(x))) << "cos " << angle;
        }
    }
}

TEST(Trig, EdgesOfTheReduction) {
    // Around the multiples of pi/4 the reduction changes quadrant.
    for (int k = -64; k <= 64; ++k) {
        const float centre = float(k * M_PI / 4);
        float a = centre;
        for (int step = 0; step < 64; ++step) a = std::nextafter(a, -1e9f);
        for (int step = 0; step < 128; ++step, a = std::nextafter(a, 1e9f)) {
            ASSERT_EQ(float(trig::sin(a)), float(std::sin(double(a)))) << "sin " << a;
            ASSERT_EQ(float(trig::cos(a)), float(std::cos(double(a)))) << "cos " << a;
        }
    }
}

TEST(Trig, NonFiniteAndZero) {
    const double inf = std::numeric_limits<double>::infinity();
    for (const double x : {inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_TRUE(std::isnan(trig::sin(x))) << x;
        EXPECT_TRUE(std::isnan(trig::cos(x))) << x;
    }
    EXPECT_EQ(trig::sin(0.0), 0.0);
    EXPECT_TRUE(std::signbit(trig::sin(-0.0)));
    EXPECT_EQ(trig::cos(-0.0), 1.0);
}

}  // namespace
