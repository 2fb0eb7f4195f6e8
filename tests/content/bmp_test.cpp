// The sixteen texture images of data/: 24-bit
// uncompressed BMP files with correct headers, sizes and row padding, pure
// black only as the transparent colour, and sprites that fill their quads.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/content/content_files.h"

namespace {

using content_test::data_dir;
using content_test::read_bytes;
using content_test::s32;
using content_test::u16;
using content_test::u32;

struct BmpCase {
    const char* file;
    int width, height;
    // Largest allowed transparent margin around the opaque pixels, in pixels
    // on each side (transparent texels still write depth); -1 = any.
    int max_margin;
    // Smallest share of opaque pixels, in percent.
    int min_opaque_percent;
};

// clang-format off
const BmpCase kCases[] = {
    {"Bild1.bmp", 32, 32, 2, 30},    // player
    {"Bild4.bmp", 32, 32, 2, 30},    // hunter
    {"Bild10.bmp", 32, 32, 9, 30},   // drifter frames: a spinning three-spiked mine,
    {"Bild11.bmp", 32, 32, 9, 30},   // round, so some sides keep a wider margin
    {"Bild12.bmp", 32, 32, 9, 30},   //
    {"Bild20.bmp", 32, 32, -1, 5},   // explosion frames: a fireball that grows,
    {"Bild23.bmp", 32, 32, -1, 15},  // brightens
    {"Bild30.bmp", 32, 32, -1, 25},  //
    {"Bild45.bmp", 32, 32, -1, 20},  // and breaks up
    {"Bild48.bmp", 32, 32, -1, 3},   //
    {"Bild18.bmp", 16, 24, 5, 15},   // laser (0.4 x 0.6 units), a slim bolt
    {"Bild14.bmp", 16, 24, 3, 25},   // rocket
    {"Bild16.bmp", 192, 128, 2, 50}, // boss (6 x 4 units)
    {"sun.bmp", 32, 32, 2, 50},      // medipack
    {"Bild64.bmp", 32, 32, 2, 40},   // gunner
    {"fireball.bmp", 32, 32, 4, 40}, // particle: a round glow, corners transparent
};
// clang-format on

class BmpFile : public ::testing::TestWithParam<BmpCase> {};

TEST_P(BmpFile, HeadersDescribeAnUncompressed24BitImage) {
    const BmpCase& c = GetParam();
    std::vector<uint8_t> b = read_bytes(data_dir() + "/" + c.file);
    ASSERT_GE(b.size(), 54u) << c.file << " missing or too short";
    const uint32_t row = (static_cast<uint32_t>(c.width) * 3u + 3u) & ~3u;
    const uint32_t image_size = row * static_cast<uint32_t>(c.height);
    // BITMAPFILEHEADER
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(u32(b, 2), b.size()) << "bfSize";
    EXPECT_EQ(u16(b, 6), 0u);
    EXPECT_EQ(u16(b, 8), 0u);
    EXPECT_EQ(u32(b, 10), 54u) << "bfOffBits";
    // BITMAPINFOHEADER
    EXPECT_EQ(u32(b, 14), 40u) << "biSize";
    EXPECT_EQ(s32(b, 18), c.width);
    EXPECT_EQ(s32(b, 22), c.height) << "positive height: bottom-up rows";
    EXPECT_EQ(u16(b, 26), 1u) << "biPlanes";
    EXPECT_EQ(u16(b, 28), 24u) << "biBitCount";
    EXPECT_EQ(u32(b, 30), 0u) << "BI_RGB";
    EXPECT_EQ(u32(b, 34), image_size) << "biSizeImage";
    EXPECT_EQ(u32(b, 46), 0u) << "biClrUsed";
    EXPECT_EQ(b.size(), 54u + image_size);
}

TEST_P(BmpFile, RowPaddingIsZero) {
    const BmpCase& c = GetParam();
    std::vector<uint8_t> b = read_bytes(data_dir() + "/" + c.file);
    const size_t row = (static_cast<size_t>(c.width) * 3 + 3) & ~static_cast<size_t>(3);
    ASSERT_EQ(b.size(), 54 + row * c.height);
    for (int y = 0; y < c.height; ++y)
        for (size_t k = static_cast<size_t>(c.width) * 3; k < row; ++k)
            EXPECT_EQ(b[54 + y * row + k], 0u) << "row " << y;
}

TEST_P(BmpFile, HasEnoughOpaquePixelsAndASmallTransparentMargin) {
    const BmpCase& c = GetParam();
    std::vector<uint8_t> b = read_bytes(data_dir() + "/" + c.file);
    const size_t row = (static_cast<size_t>(c.width) * 3 + 3) & ~static_cast<size_t>(3);
    ASSERT_EQ(b.size(), 54 + row * c.height);
    int opaque = 0, x0 = c.width, x1 = -1, y0 = c.height, y1 = -1;
    for (int y = 0; y < c.height; ++y)  // y counts from the top of the image
        for (int x = 0; x < c.width; ++x) {
            size_t at =
                54 + static_cast<size_t>(c.height - 1 - y) * row + static_cast<size_t>(x) * 3;
            bool o = b[at] || b[at + 1] || b[at + 2];  // pure black is transparent
            if (!o) continue;
            ++opaque;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    EXPECT_GE(opaque * 100, c.min_opaque_percent * c.width * c.height)
        << c.file << ": " << opaque << " opaque pixels";
    ASSERT_GT(opaque, 0);
    if (c.max_margin >= 0) {
        EXPECT_LE(x0, c.max_margin) << c.file << " left margin";
        EXPECT_GE(x1, c.width - 1 - c.max_margin) << c.file << " right margin";
        EXPECT_LE(y0, c.max_margin) << c.file << " top margin";
        EXPECT_GE(y1, c.height - 1 - c.max_margin) << c.file << " bottom margin";
    }
}

INSTANTIATE_TEST_SUITE_P(Textures, BmpFile, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n = info.param.file;
    n = n.substr(0, n.find('.'));
    return n;
});

// The player's ship points up the screen and the enemies down it: the
// player's nose is narrower than its tail, the hunter's the other way round.
int opaque_in_rows(const std::vector<uint8_t>& b, int w, int h, int from, int to) {
    const size_t row = (static_cast<size_t>(w) * 3 + 3) & ~static_cast<size_t>(3);
    int n = 0;
    for (int y = from; y < to; ++y)
        for (int x = 0; x < w; ++x) {
            size_t at = 54 + static_cast<size_t>(h - 1 - y) * row + static_cast<size_t>(x) * 3;
            n += (b[at] || b[at + 1] || b[at + 2]) ? 1 : 0;
        }
    return n;
}

TEST(BmpOrientation, PlayerPointsUpHunterPointsDown) {
    std::vector<uint8_t> player = read_bytes(data_dir() + "/Bild1.bmp");
    std::vector<uint8_t> hunter = read_bytes(data_dir() + "/Bild4.bmp");
    ASSERT_EQ(player.size(), 54u + 32 * 96);
    ASSERT_EQ(hunter.size(), 54u + 32 * 96);
    // the top 8 rows hold the player's nose: few pixels
    EXPECT_LT(opaque_in_rows(player, 32, 32, 0, 8), opaque_in_rows(player, 32, 32, 16, 24));
    // the bottom rows hold the hunter's nose and claws, the top its engine
    EXPECT_LT(opaque_in_rows(hunter, 32, 32, 0, 4), opaque_in_rows(hunter, 32, 32, 12, 16));
}

}  // namespace
