/*
 * Checks the path from a presented 16-bit frame to a 24-bit BMP on disk, byte by byte, and the
 * cases where no picture may result. The capture test presents a tiny frame to the headless
 * platform, has it written out and reads the file back. Headless state is shared by the whole
 * process, so that test resets it at both ends.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/gfx/backend.h"
#include "platform/gfx/bmp_encode.h"
#include "platform/gfx/soft/device.h"
#include "platform/headless.h"
#include "platform/memory.h"

namespace {

std::vector<unsigned char> read_all(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

uint32_t le32(const std::vector<unsigned char>& b, size_t at) {
    // Bytes promote to int, so only the top one needs the cast: 0x80 or more shifted by 24 would
    // not fit a signed int.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

}  // namespace

TEST(FrameCapture, WritesA24BitBmpWithWidenedChannels) {
    plat::headless::reset();
    const std::string path =
        (std::filesystem::temp_directory_path() / "sternhatz_capture_test.bmp").string();
    EXPECT_FALSE(plat::headless::write_frame_bmp(path.c_str()));  // nothing presented yet

    // 3 x 2: row padding (9 bytes -> 12) and bottom-up order both show.
    const uint16_t frame[6] = {0xFFFF, 0x0000, 0xF800,   // top row
                               0x07E0, 0x001F, 0x8410};  // bottom row
    gfx::backend::present_frame(frame, 3, 2, 3);
    ASSERT_TRUE(plat::headless::write_frame_bmp(path.c_str()));
    const auto b = read_all(path);
    // Fatal on a mismatch, because the fixed offsets below index up to byte 77.
    ASSERT_EQ(b.size(), 54u + 2 * 12);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size());
    EXPECT_EQ(le32(b, 10), 54u);
    EXPECT_EQ(le32(b, 18), 3u);
    // A positive height marks the rows as stored bottom-up.
    EXPECT_EQ(le32(b, 22), 2u);
    EXPECT_EQ(b[28], 24);
    // 0x8410 holds 16, 32, 16; repeating the high bits gives 16 << 3 | 16 >> 2 = 132 and 32 << 2 |
    // 32 >> 4 = 130.
    EXPECT_EQ(le32(b, 30), 0u);  // uncompressed
    // First stored row is the bottom row, as blue, green, red.
    const unsigned char bottom[12] = {0, 255, 0, 255, 0, 0, 132, 130, 132, 0, 0, 0};
    const unsigned char top[12] = {255, 255, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0};
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 54, b.begin() + 66),
              std::vector<unsigned char>(bottom, bottom + 12));
    EXPECT_EQ(std::vector<unsigned char>(b.begin() + 66, b.end()),
              std::vector<unsigned char>(top, top + 12));
    // Must go before the refused write below, whose check that no file exists would otherwise find
    // this one.
    std::filesystem::remove(path);

    EXPECT_FALSE(plat::headless::write_frame_bmp("/nonexistent-dir/x.bmp"));

    // No memory for the picture: refused before a file is made.
    plat::allocation_limit() = 0;
    EXPECT_FALSE(plat::headless::write_frame_bmp(path.c_str()));
    EXPECT_FALSE(std::filesystem::exists(path));
    plat::headless::reset();
    EXPECT_EQ(plat::headless::present_count(), 0u);
}

TEST(BmpEncode, RefusesTooFewPixels) {
    EXPECT_TRUE(gfx::encode_bmp24(3, 2, std::vector<uint32_t>(5, 0)).empty());
    EXPECT_EQ(gfx::encode_bmp24(3, 2, std::vector<uint32_t>(6, 0)).size(), 54u + 2 * 12);
}
