// Our BMP decoder against SDL2's, which loaded the game's images before ours
// did: the same texels for every uncompressed form, and the same refusals.
// SDL2's decoder lives only here, as the oracle.
#include "platform/gfx/bmp_decode.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/bmp_file.h"

namespace {

namespace fs = std::filesystem;

// SDL2's reading of a BMP file as ARGB8888, top row first; false when SDL2
// refuses it.
bool decode_with_sdl(const char* file_name, gfx::DecodedImage* out) {
    SDL_Surface* loaded = SDL_LoadBMP(file_name);
    if (loaded == nullptr) return false;
    // Whatever depth or palette the file has, the conversion leaves one 32-bit value per pixel, so
    // a single copy loop serves every format.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    // Freed before the conversion result is checked, so a failed conversion does not leak the
    // loaded surface.
    SDL_FreeSurface(loaded);
    if (argb == nullptr) return false;
    out->width = uint32_t(argb->w);
    out->height = uint32_t(argb->h);
    out->argb.resize(size_t(argb->w) * size_t(argb->h));
    // SDL asks for the lock before a surface's pixels are touched directly.
    SDL_LockSurface(argb);
    // Copied row by row because a surface's pitch may be larger than width times four, while the
    // rows in argb follow each other without gaps.
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(
            out->argb.data() + size_t(y) * size_t(argb->w),
            static_cast<const unsigned char*>(argb->pixels) + size_t(y) * size_t(argb->pitch),
            size_t(argb->w) * 4);
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    return true;
}

// A BMP of the given header size, bits and compression from rows already
// laid out bottom first; palette and bit masks go where the format wants them.
std::vector<unsigned char> bmp(int info_size, int w, int h, int bits, uint32_t compression,
                               const std::vector<uint32_t>& masks,
                               const std::vector<uint32_t>& palette,
                               const std::vector<unsigned char>& pixels) {
    // The 12-byte header has 16-bit dimensions, three-byte palette entries and no compression
    // field, so it is laid out separately below.
    const bool core = info_size == 12;
    // Masks take up room of their own only behind a 40-byte header. The 108-byte header already
    // contains them, at the same byte 54, so counting them again would shift the palette and
    // pixels.
    const size_t extra_masks = (compression == 3 && info_size == 40) ? masks.size() * 4 : 0;
    const size_t palette_bytes = palette.size() * (core ? 3 : 4);
    // Where the pixels begin. With a 40-byte header and eight palette colours that is 14 + 40 + 0
    // + 32 = 86.
    const size_t offset = 14 + size_t(info_size) + extra_masks + palette_bytes;
    // One allocation for the whole file: GCC 12 sees a false out-of-bounds
    // copy in growing a vector by insert when it builds for arm64.
    std::vector<unsigned char> f(offset + pixels.size(), 0);
    // Stores the low byte first, as BMP fields require. It does not check the range: the file
    // already has its full size, and the caller must stay inside it.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) f[at + i] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put(10, uint32_t(offset), 4);
    put(14, uint32_t(info_size), 4);
    if (core) {
        put(18, uint32_t(w), 2), put(20, uint32_t(h), 2), put(22, 1, 2), put(24, uint32_t(bits), 2);
    } else {
        // A negative height survives the cast as its two's complement bit pattern: -3 is stored as
        // 0xFFFFFFFD, which marks a file whose top row comes first.
        put(18, uint32_t(w), 4), put(22, uint32_t(h), 4), put(26, 1, 2), put(28, uint32_t(bits), 2);
        put(30, compression, 4);
        // The number of colours really present. For an 8-bit image a zero here would mean a full
        // table of 256, so the short palettes used by the tests must be declared.
        put(46, uint32_t(palette.size()), 4);
        for (size_t i = 0; i < masks.size() && compression == 3; ++i)
            put(info_size == 40 ? 54 + 4 * i : 54 + 4 * i, masks[i], 4);
    }
    size_t at = 14 + size_t(info_size) + extra_masks;
    for (uint32_t c : palette) {
        put(at, c, core ? 3 : 4);
        at += core ? 3 : 4;
    }
    std::copy(pixels.begin(), pixels.end(), f.begin() + ptrdiff_t(offset));
    put(2, uint32_t(f.size()), 4);
    return f;
}

// Rows of w pixels of the given bits, padded to four bytes; value(x, row) is
// the pixel's bits, row counting in file order.
template <class Value>
std::vector<unsigned char> rows(int w, int h, int bits, Value value) {
    // Rounds the row up to whole 32-bit words: 9 pixels of 4 bits are 36 bits, (36 + 31) / 32 = 2
    // words, so 8 bytes. The height must be positive here, even for an image that bmp() gets with
    // a negative one.
    const size_t row_bytes = (size_t(w) * bits + 31) / 32 * 4;
    std::vector<unsigned char> p(row_bytes * h, 0);
    for (int r = 0; r < h; ++r)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = value(x, r);
            if (bits < 8) {
                const size_t bit = size_t(x) * bits;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 is shifted by 4
                // and x = 1 by 0. Pixels share a byte, hence the OR, and a value wider than its
                // bits would spill into its left neighbour.
                p[r * row_bytes + bit / 8] |= uint8_t(v << (8 - bits - bit % 8));
            } else {
                for (int i = 0; i < bits / 8; ++i)
                    p[r * row_bytes + x * (bits / 8) + i] = uint8_t(v >> (8 * i));
            }
        }
    return p;
}

class BmpDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // One folder per test and process: ctest runs the tests of this file side by side.
        dir = fs::temp_directory_path() /
              ("sternhatz_bmp_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    // Runs even when a failed ASSERT has left the test body early, so the folder goes either way.
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(BmpDecodeTest, SameTexelsAsSdlForEveryUncompressedForm) {
    // Eight colours, which is why the palette cases take the pattern modulo 8: no index may point
    // past the table.
    const std::vector<uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                           0x123456, 0xFEDCBA, 0x808080, 0xFFFFFF};
    // Both factors are odd, so neighbours differ across and down even modulo 2, and a shifted
    // pixel or flipped row shows up. Pixel (2, 1) gives 14 + 13 = 27, palette index 3.
    const auto pattern = [](int x, int r) { return uint32_t(x * 7 + r * 13); };
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        // clang-format off
    } cases[] = {
        {"24 bits, odd width",
         gfx::encode_bmp24(5, 3, std::vector<uint32_t>{0x102030, 0xFFFFFF, 0, 0xABCDEF, 0x010203,
                                                       0x7F7F7F, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"8 bits with palette", bmp(40, 7, 4, 8, 0, {}, palette, rows(7, 4, 8, [&](int x, int r) { return pattern(x, r) % 8; }))},
        {"4 bits with palette", bmp(40, 9, 3, 4, 0, {}, palette, rows(9, 3, 4, [&](int x, int r) { return pattern(x, r) % 8; }))},
        {"1 bit with palette", bmp(40, 19, 3, 1, 0, {}, {0x112233, 0xDDEEFF}, rows(19, 3, 1, [&](int x, int r) { return pattern(x, r) % 2; }))},
        {"16 bits 555", bmp(40, 6, 3, 16, 0, {}, {}, rows(6, 3, 16, [&](int x, int r) { return pattern(x, r) * 997 & 0x7FFF; }))},
        {"16 bits 565 fields", bmp(40, 6, 3, 16, 3, {0xF800, 0x07E0, 0x001F}, {}, rows(6, 3, 16, [&](int x, int r) { return pattern(x, r) * 1231 & 0xFFFF; }))},
        {"32 bits", bmp(40, 4, 4, 32, 0, {}, {}, rows(4, 4, 32, [&](int x, int r) { return pattern(x, r) * 0x01030507u & 0xFFFFFF; }))},
        {"32 bits fields, version 4 header", bmp(108, 4, 2, 32, 3, {0xFF00, 0xFF0000, 0xFF000000}, {}, rows(4, 2, 32, [&](int x, int r) { return pattern(x, r) * 0x0B0D1113u; }))},
        {"OS/2 header, 1 bit", bmp(12, 11, 2, 1, 0, {}, {0x102030, 0xF0E0D0}, rows(11, 2, 1, [&](int x, int r) { return pattern(x, r) % 2; }))},
        {"top row first", bmp(40, 3, -3, 8, 0, {}, palette, rows(3, 3, 8, [&](int x, int r) { return pattern(x, r) % 8; }))},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "case.bmp";
        ASSERT_TRUE(write_file(file, c.bytes));
        gfx::DecodedImage sdl, ours;
        ASSERT_TRUE(decode_with_sdl(file.string().c_str(), &sdl));
        ASSERT_EQ(gfx::decode_bmp_file(file.string().c_str(), 4096, &ours), gfx::kOk);
        EXPECT_EQ(ours.width, sdl.width);
        EXPECT_EQ(ours.height, sdl.height);
        // Must stop the test on a mismatch, since the loop below indexes both images by the same
        // i.
        ASSERT_EQ(ours.argb.size(), sdl.argb.size());
        // Setting the top byte on both sides leaves only the colours to compare; a difference in
        // alpha alone does not fail.
        for (size_t i = 0; i < sdl.argb.size(); ++i)  // the texture loader makes every texel opaque
            ASSERT_EQ(ours.argb[i] | 0xFF000000u, sdl.argb[i] | 0xFF000000u) << "texel " << i;
    }
}

TEST_F(BmpDecodeTest, TheGamesImagesDecodeAlike) {
    int seen = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(STERNHATZ_SOURCE_DIR) / "data")) {
        // The match is exact and case-sensitive: a file ending in .BMP would be passed over.
        if (entry.path().extension() != ".bmp") continue;
        SCOPED_TRACE(entry.path().filename().string());
        gfx::DecodedImage sdl, ours;
        ASSERT_TRUE(decode_with_sdl(entry.path().string().c_str(), &sdl));
        ASSERT_EQ(gfx::decode_bmp_file(entry.path().string().c_str(), 4096, &ours), gfx::kOk);
        // Unlike the test above, this compares alpha too.
        EXPECT_EQ(ours.argb, sdl.argb);
        ++seen;
    }
    // Without this, a folder with no images would pass with nothing compared.
    EXPECT_GT(seen, 0);
}

// SDL is not consulted here. Each damaged file departs from a valid 2 by 2 image in one respect,
// so a refusal can be traced to that one cause.
TEST_F(BmpDecodeTest, RefusesWhatItCannotDecode) {
    const std::vector<unsigned char> good =
        gfx::encode_bmp24(2, 2, std::vector<uint32_t>{1, 2, 3, 4});
    // Works on a fresh copy each time, so changes do not add up from case to case. The bytes must
    // fit inside the valid file, as nothing checks the position.
    auto changed = [&](size_t at, std::vector<unsigned char> bytes) {
        std::vector<unsigned char> f = good;
        for (size_t i = 0; i < bytes.size(); ++i) f[at + i] = bytes[i];
        return f;
    };
    const struct {
        const char* name;
        std::vector<unsigned char> bytes;
        // clang-format off
    } cases[] = {
        {"empty", {}},
        {"not a BMP", changed(0, {'P', 'K'})},
        {"cut short", std::vector<unsigned char>(good.begin(), good.begin() + 60)},
        {"too wide", changed(18, {0x01, 0x10, 0, 0})},  // 4097
        {"zero height", changed(22, {0, 0, 0, 0})},
        {"RLE", changed(30, {1, 0, 0, 0})},
        {"odd bit depth", changed(28, {7, 0})},
        {"unknown header size", changed(14, {20, 0, 0, 0})},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = dir / "bad.bmp";
        ASSERT_TRUE(write_file(file, c.bytes));
        gfx::DecodedImage ours;
        EXPECT_EQ(gfx::decode_bmp_file(file.string().c_str(), 4096, &ours), gfx::kErrFail);
    }
    // No case writes this name, so the file does not exist; it must give the same error as a
    // malformed one.
    gfx::DecodedImage none;
    EXPECT_EQ(gfx::decode_bmp_file((dir / "missing.bmp").string().c_str(), 4096, &none),
              gfx::kErrFail);
}

}  // namespace
