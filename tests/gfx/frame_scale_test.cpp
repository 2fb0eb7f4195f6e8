// The presenter's own copy of a frame onto a 32-bit screen: where the picture
// goes, that 1:1 is exact, and what each way of scaling makes of it.
#include "platform/gfx/frame_scale.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/gfx/pixel.h"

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
