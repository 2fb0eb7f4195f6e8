// Textures from BMP files: size, colour key, and files that must be refused.
#include <filesystem>
#include <fstream>

#include "gfx_fixture.h"
#include "support/bmp_file.h"
#include "tests/support/out_of_memory.h"

using namespace gfx_test;

namespace {

// Writes small BMP files into a temporary directory, loads them through
// gfx::texture_create_from_file and checks the texture or the refusal that comes back. SetUp makes
// a directory per test, load() resolves a bare file name inside it, and TearDown deletes it with
// whatever the test wrote. One test follows the texels through to drawn pixels, one damages a good
// file byte by byte, and one makes memory run out during the load.
class TextureFileTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        // The test's name is part of the path, so two tests of this fixture never share files.
        dir =
            std::filesystem::temp_directory_path() /
            ("sternhatz_tex_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        DeviceTest::TearDown();
    }
    gfx::Result load(const std::string& name, gfx::Texture** out) {
        // The key 0xFF000000 carries full alpha, so it matches black as an opaque texel. The size
        // is left to the file: a 3 x 2 picture must give a 3 x 2 texture.
        return gfx::texture_create_from_file(dev, (dir / name).string().c_str(), 0xFFFFFFFF,
                                             0xFFFFFFFF, 0xFFFFFFFF, 0, gfx::kFmtUnknown,
                                             gfx::kPoolManaged, 0x70004, 0x70004, 0xFF000000, out);
    }
    std::filesystem::path dir;
};

}  // namespace

TEST_F(TextureFileTest, BlackIsTransparentAndEverythingElseOpaque) {
    // 3 x 2, so rows are padded and the bottom-up order matters.
    ASSERT_TRUE(write_bmp24(dir / "key.bmp", 3, 2,
                            {0x000000, 0x000001, 0xFF0000,  //
                             0x010000, 0x00FF00, 0x000000}));
    gfx::Texture* t = nullptr;
    ASSERT_EQ(load("key.bmp", &t), gfx::kOk);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(gfx::soft(t)->width(), 3u);
    EXPECT_EQ(gfx::soft(t)->height(), 2u);
    // Top row first, alpha in the high byte. 0x000001 and 0x010000 are one step away from black
    // and must stay opaque, so the key has to match exactly.
    const uint32_t expected[6] = {0x00000000, 0xFF000001, 0xFFFF0000,
                                  0xFF010000, 0xFF00FF00, 0x00000000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(gfx::soft(t)->argb()[i], expected[i]) << i;

    // Drawn with blending: the keyed texel leaves the background, (0,0,1) is opaque black.
    dev->set_render_state(gfx::kRsLighting, 0);
    blend_on();
    dev->set_texture(0, t);
    fill(0x1234);
    // The 6 x 4 quad shows each of the 3 x 2 texels as 2 x 2 pixels: px(2, 0) falls in texel 1,
    // px(5, 3) in the last one.
    const V tl = at(0, 0, 0.5f, 0, 0), tr = at(6, 0, 0.5f, 1, 0);
    const V bl = at(0, 4, 0.5f, 0, 1), br = at(6, 4, 0.5f, 1, 1);
    draw({tl, tr, bl, tr, br, bl});
    EXPECT_EQ(px(0, 0), 0x1234);
    // Blue 1 of 255 is lost in 16 bits, leaving 0x0000, which still differs from the background
    // 0x1234.
    EXPECT_EQ(px(2, 0), 0x0000);
    EXPECT_EQ(px(4, 0), 0xF800);
    EXPECT_EQ(px(5, 3), 0x1234);
    dev->set_texture(0, nullptr);
    t->release();
}

TEST_F(TextureFileTest, BadFilesGiveNoTexture) {
    ASSERT_TRUE(write_bmp24(dir / "good.bmp", 4, 4, std::vector<uint32_t>(16, 0xFFFFFF)));
    std::ifstream in(dir / "good.bmp", std::ios::binary);
    std::string good((std::istreambuf_iterator<char>(in)), {});

    auto variant = [&](const std::string& name, auto change) {
        std::string bytes = good;
        change(bytes);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // load() opens it.
        std::ofstream(dir / name, std::ios::binary) << bytes;
    };
    // Little-endian, as BMP stores its fields: 60000 (0xEA60) becomes 60 EA 00 00. Offset 18 holds
    // the width, 22 the height.
    auto put32 = [](std::string& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
    };
    variant("truncated.bmp", [](std::string& b) { b.resize(60); });
    variant("header_only.bmp", [](std::string& b) { b.resize(20); });
    variant("not_bmp.bmp", [](std::string& b) { b[0] = 'X'; });
    variant("huge.bmp", [&](std::string& b) { put32(b, 18, 60000), put32(b, 22, 60000); });
    variant("negative_width.bmp", [&](std::string& b) { put32(b, 18, 0x80000000u); });
    variant("zero_height.bmp", [&](std::string& b) { put32(b, 22, 0); });
    variant("empty.bmp", [](std::string& b) { b.clear(); });

    for (const char* name : {"missing.bmp", "truncated.bmp", "header_only.bmp", "not_bmp.bmp",
                             "huge.bmp", "negative_width.bmp", "zero_height.bmp", "empty.bmp"}) {
        // A non-null marker, never dereferenced: only a load that writes the pointer itself passes
        // the nullptr check.
        gfx::Texture* t = reinterpret_cast<gfx::Texture*>(1);
        EXPECT_TRUE(gfx::failed(load(name, &t))) << name;
        EXPECT_EQ(t, nullptr) << name;
    }
    // The unchanged file loads, so the refusals above come from the damage.
    gfx::Texture* t = nullptr;
    ASSERT_EQ(load("good.bmp", &t), gfx::kOk);
    t->release();
}

TEST_F(TextureFileTest, RunningOutOfMemoryGivesNoTextureAndItsCode) {
    ASSERT_TRUE(write_bmp24(dir / "small.bmp", 4, 2, std::vector<uint32_t>(8, 0x123456)));
    const int failures = testrun::fail_each_block("texture_create_from_file", [&] {
        gfx::Texture* t = reinterpret_cast<gfx::Texture*>(1);
        const gfx::Result r = load("small.bmp", &t);
        if (t != nullptr) {
            EXPECT_EQ(t->release(), 0u);
        }
        // Texture and result must agree both ways: no success without a texture, no texture with a
        // failure code.
        EXPECT_EQ(t == nullptr, gfx::failed(r));
        return r;
    });
    // Zero failures would mean that the out-of-memory path was never reached.
    EXPECT_GT(failures, 0);
}
