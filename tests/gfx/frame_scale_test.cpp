// The presenter's own copy of a frame onto a 32-bit screen: where the picture
// goes, that 1:1 is exact, and what each way of scaling makes of it.
#include "platform/gfx/soft/frame_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gfx/pixel.h"
#include "tests/support/scoped_env.h"

namespace {

using gfx::scale::Fit;
using gfx::scale::Rect;
using gfx::scale::Scaler;

struct Screen {
    uint32_t width, height;
    std::vector<uint32_t> pixels;
    Screen(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t(w) * h, 0xDEADBEEF) {}
    uint32_t at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// A frame whose every pixel differs from its neighbours.
std::vector<uint16_t> pattern(uint32_t w, uint32_t h) {
    std::vector<uint16_t> f(size_t(w) * h);
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint16_t((i * 2654435761u) >> 11);
    return f;
}

Screen draw(const std::vector<uint16_t>& frame, uint32_t fw, uint32_t fh, uint32_t w, uint32_t h,
            Fit fit) {
    Screen screen(w, h);
    Scaler scaler(fw, fh, w, h, fit);
    scaler.draw(frame.data(), fw, screen.pixels.data(), w);
    return screen;
}

// The smooth filter written plainly: every screen pixel averages the frame
// pixels it covers, weighted by how much of each it covers, in 1/4096ths that
// add up to 4096 per pixel and axis; across first, rounded to 1/256ths, then
// down, rounded to 8 bits.
struct Weights {
    std::vector<uint32_t> first;
    std::vector<std::vector<uint32_t>> of;
};

Weights area_weights(uint32_t source, uint32_t target) {
    Weights w;
    for (uint64_t i = 0; i < target; ++i) {
        // Both in 1/target source pixels: the screen pixel covers [begin, end).
        const uint64_t begin = i * source, end = begin + source;
        w.first.push_back(uint32_t(begin / target));
        std::vector<uint32_t> weights;
        uint64_t covered = 0, given = 0;
        for (uint64_t j = begin / target; j < source && j * target < end; ++j) {
            covered += std::min(end, (j + 1) * target) - std::max(begin, j * target);
            const uint64_t upto = (covered * 4096 + source / 2) / source;
            weights.push_back(uint32_t(upto - given));
            given = upto;
        }
        w.of.push_back(weights);
    }
    return w;
}

Screen smooth_reference(const std::vector<uint16_t>& frame, uint32_t fw, uint32_t fh, uint32_t w,
                        uint32_t h) {
    Screen screen(w, h);
    std::fill(screen.pixels.begin(), screen.pixels.end(), 0u);
    const Rect p = gfx::scale::place(fw, fh, w, h, Fit::kSmooth);
    const Weights across = area_weights(fw, p.width), down = area_weights(fh, p.height);
    std::vector<uint32_t> filtered(size_t(fh) * p.width * 3);
    for (uint32_t sy = 0; sy < fh; ++sy)
        for (uint32_t x = 0; x < p.width; ++x)
            for (uint32_t c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (size_t k = 0; k < across.of[x].size(); ++k)
                    sum += across.of[x][k] *
                           ((gfx::pixel::widen(frame[sy * fw + across.first[x] + k]) >> (8 * c)) &
                            0xFF);
                filtered[(size_t(sy) * p.width + x) * 3 + c] = (sum + 8) >> 4;
            }
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) {
            uint32_t pixel = 0;
            for (uint32_t c = 0; c < 3; ++c) {
                uint32_t sum = 0;
                for (size_t k = 0; k < down.of[y].size(); ++k)
                    sum +=
                        down.of[y][k] * filtered[(size_t(down.first[y] + k) * p.width + x) * 3 + c];
                pixel |= std::min(255u, (sum + (1u << 19)) >> 20) << (8 * c);
            }
            screen.pixels[size_t(p.y + y) * w + p.x + x] = pixel;
        }
    return screen;
}

// Runs body once per level of vector loops (STERNHATZ_SPANS) and the plain
// loops alone, then puts the variable back.
template <class Body>
void on_every_level(Body body) {
    const testenv::Kept kept("STERNHATZ_SPANS");
    for (const char* level : {"neon", "avx512", "avx2", "sse2", "scalar"}) {
        setenv("STERNHATZ_SPANS", level, 1);
        body(level);
    }
}

TEST(FrameScale, SmoothScalingIsThePlainFilterExactlyOnEveryLevel) {
    // Shrinking and enlarging, by odd factors and the usual screens, on
    // frames that mix every pixel value with the extremes; each level of
    // vector loops (STERNHATZ_SPANS) and the plain loops alone.
    struct Case {
        uint32_t fw, fh, w, h;
    } cases[] = {
        {1024, 768, 800, 600}, {1024, 768, 1920, 1080}, {256, 192, 960, 540},  // as 4K does
        {64, 48, 1000, 700},   {64, 48, 17, 13},        {61, 47, 3, 2},
        {1024, 768, 10, 10},   {37, 29, 129, 100},      {1023, 767, 1366, 768},
    };
    on_every_level([&](const char* level) {
        for (const Case& c : cases) {
            auto frame = pattern(c.fw, c.fh);
            for (size_t i = 0; i < frame.size(); i += 7) frame[i] = (i / 7) % 2 ? 0xFFFF : 0;
            const Screen fast = draw(frame, c.fw, c.fh, c.w, c.h, Fit::kSmooth);
            const Screen plain = smooth_reference(frame, c.fw, c.fh, c.w, c.h);
            for (size_t i = 0; i < fast.pixels.size(); ++i)
                ASSERT_EQ(fast.pixels[i], plain.pixels[i])
                    << level << ": " << c.fw << "x" << c.fh << " to " << c.w << "x" << c.h
                    << ", pixel " << i;
        }
    });
}

TEST(FrameScale, PlainAndIntegerScalingShowTheNearestPixelOnEveryLevel) {
    // Enlarging (where the vector column pick serves), shrinking (where it
    // must not) and sizes whose last group of columns is short.
    struct Case {
        uint32_t fw, fh, w, h;
        Fit fit;
    } cases[] = {
        {1024, 768, 3840, 2160, Fit::kAspect}, {1024, 768, 3840, 2160, Fit::kInteger},
        {1024, 768, 1920, 1080, Fit::kAspect}, {1024, 768, 800, 600, Fit::kAspect},
        {64, 48, 1000, 700, Fit::kAspect},     {37, 29, 129, 100, Fit::kAspect},
        {61, 47, 67, 50, Fit::kAspect},        {17, 13, 1000, 13, Fit::kAspect},
    };
    on_every_level([&](const char* level) {
        for (const Case& c : cases) {
            const auto frame = pattern(c.fw, c.fh);
            const Screen s = draw(frame, c.fw, c.fh, c.w, c.h, c.fit);
            const Rect p = gfx::scale::place(c.fw, c.fh, c.w, c.h, c.fit);
            for (uint32_t y = 0; y < p.height; ++y)
                for (uint32_t x = 0; x < p.width; ++x) {
                    const uint64_t sx = (2 * uint64_t(x) + 1) * c.fw / (2 * uint64_t(p.width)),
                                   sy = (2 * uint64_t(y) + 1) * c.fh / (2 * uint64_t(p.height));
                    ASSERT_EQ(s.at(p.x + x, p.y + y), gfx::pixel::widen(frame[sy * c.fw + sx]))
                        << level << ": " << c.fw << "x" << c.fh << " to " << c.w << "x" << c.h
                        << " at " << x << "," << y;
                }
        }
    });
}

TEST(FrameScale, DrawingThePictureAloneLeavesTheRestOfTheScreenAsItWas) {
    const auto frame = pattern(64, 48);
    for (Fit fit : {Fit::kAspect, Fit::kInteger, Fit::kSmooth}) {
        const Screen whole = draw(frame, 64, 48, 200, 100, fit);
        Screen picture(200, 100);
        Scaler scaler(64, 48, 200, 100, fit);
        scaler.draw_picture(frame.data(), 64, picture.pixels.data(), 200);
        const Rect p = scaler.picture();
        for (uint32_t y = 0; y < 100; ++y)
            for (uint32_t x = 0; x < 200; ++x) {
                const bool inside = x >= p.x && x < p.x + p.width && y >= p.y && y < p.y + p.height;
                ASSERT_EQ(picture.at(x, y), inside ? whole.at(x, y) : 0xDEADBEEF) << x << "," << y;
            }
    }
}

TEST(FrameScale, WideningMatchesTheScreenshotsForEveryPixelValue) {
    std::vector<uint16_t> all(65536 + 3);  // odd length: the tail after the last eight too
    for (size_t i = 0; i < all.size(); ++i) all[i] = uint16_t(i);
    std::vector<uint32_t> out(all.size());
    gfx::scale::widen_row(all.data(), out.data(), uint32_t(all.size()));
    for (size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(out[i], gfx::pixel::widen(all[i])) << "pixel " << i;
}

TEST(FrameScale, PlacesThePictureWithItsShapeKept) {
    struct Case {
        uint32_t w, h;
        Fit fit;
        Rect expected;
    } cases[] = {
        {1024, 768, Fit::kAspect, {0, 0, 1024, 768}},
        {1280, 800, Fit::kAspect, {106, 0, 1067, 800}},  // bars at the sides
        {1920, 1080, Fit::kAspect, {240, 0, 1440, 1080}},
        {1280, 1024, Fit::kAspect, {0, 32, 1280, 960}},  // bars above and below
        {800, 600, Fit::kAspect, {0, 0, 800, 600}},
        {1280, 800, Fit::kInteger, {128, 16, 1024, 768}},  // 1x, black around it
        {2200, 1600, Fit::kInteger, {76, 32, 2048, 1536}},
        {800, 600, Fit::kInteger, {0, 0, 800, 600}},  // not even 1x fits: as large as fits
        {1280, 720, Fit::kSmooth, {160, 0, 960, 720}},
        {1, 1, Fit::kAspect, {0, 0, 1, 1}},
        {0, 600, Fit::kAspect, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Rect r = gfx::scale::place(1024, 768, c.w, c.h, c.fit);
        EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(FrameScale, OneToOneIsTheFrameExactlyWhateverTheFit) {
    const auto frame = pattern(64, 48);
    for (Fit fit : {Fit::kAspect, Fit::kInteger, Fit::kSmooth}) {
        const Screen s = draw(frame, 64, 48, 64, 48, fit);
        for (uint32_t i = 0; i < frame.size(); ++i)
            ASSERT_EQ(s.pixels[i], gfx::pixel::widen(frame[i])) << "pixel " << i;
    }
}

TEST(FrameScale, BordersAreBlackAndThePictureIsTheNearestPixel) {
    const auto frame = pattern(64, 48);
    const Screen s = draw(frame, 64, 48, 100, 50, Fit::kAspect);  // picture 67 x 50 at x 16
    for (uint32_t y = 0; y < 50; ++y) {
        for (uint32_t x = 0; x < 100; ++x) {
            if (x < 16 || x >= 16 + 67) {
                ASSERT_EQ(s.at(x, y), 0u) << x << "," << y;
                continue;
            }
            const uint32_t sx = uint32_t((x - 16 + 0.5) * 64 / 67),
                           sy = uint32_t((y + 0.5) * 48 / 50);
            ASSERT_EQ(s.at(x, y), gfx::pixel::widen(frame[sy * 64 + sx])) << x << "," << y;
        }
    }
}

TEST(FrameScale, IntegerScalingRepeatsEachPixelAsABlock) {
    const auto frame = pattern(16, 12);
    const Screen s = draw(frame, 16, 12, 60, 40, Fit::kInteger);  // 3x: 48 x 36 at (6, 2)
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 60; ++x) {
            const bool inside = x >= 6 && x < 54 && y >= 2 && y < 38;
            const uint32_t expected =
                inside ? gfx::pixel::widen(frame[(y - 2) / 3 * 16 + (x - 6) / 3]) : 0;
            ASSERT_EQ(s.at(x, y), expected) << x << "," << y;
        }
}

TEST(FrameScale, SmoothScalingKeepsEveryThinLineAndAnEvenColourEven) {
    // Every third row of a black frame is a one-pixel white line. Shrunk to
    // 3/4, plain scaling drops some of them; smooth scaling keeps a trace of
    // every one, and a grey area stays exactly that grey.
    const uint32_t w = 64, h = 48;
    std::vector<uint16_t> frame(size_t(w) * h, 0);
    for (uint32_t y = 0; y < h; y += 3)
        for (uint32_t x = 0; x < w; ++x) frame[y * w + x] = 0xFFFF;
    for (uint32_t x = 0; x < 8; ++x)
        for (uint32_t y = 0; y < h; ++y) frame[y * w + x] = 0x8410;  // grey band at the left
    const auto lit_rows = [&](const Screen& s) {
        uint32_t lit = 0;
        for (uint32_t y = 0; y < s.height; ++y) lit += (s.at(s.width / 2, y) & 0xFF) != 0;
        return lit;
    };
    const Screen plain = draw(frame, w, h, 48, 36, Fit::kAspect);
    const Screen smooth = draw(frame, w, h, 48, 36, Fit::kSmooth);
    EXPECT_LT(lit_rows(plain), 16u);
    EXPECT_GE(lit_rows(smooth), 16u);
    for (uint32_t y = 0; y < 36; ++y)
        for (uint32_t x = 0; x < 5; ++x)
            ASSERT_EQ(smooth.at(x, y), gfx::pixel::widen(0x8410)) << x << "," << y;
}

}  // namespace
