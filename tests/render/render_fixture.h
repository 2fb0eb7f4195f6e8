// The game's device at 1024 x 768 in the state device creation leaves it, a
// scratch working directory with small image files of our own, and the scene
// set up from them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "d3d/d3d_init.h"
#include "d3d/szene.h"
#include "platform/gfx/faults.h"
#include "platform/gfx/pixel.h"
#include "platform/gfx/soft/device.h"
#include "render/welt.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "support/bmp_file.h"
#include "tests/support/log_capture.h"
#include "world/objekte.h"

namespace render_test {

namespace fs = std::filesystem;

struct Bild {
    const char* datei;
    uint32_t farbe;  // 0xRRGGBB of the whole image
};

// One colour per image, so a pixel tells which texture it came from. Bild18
// (the laser) is special: its top half is kLaserOben, its bottom half kLaserUnten.
constexpr uint32_t kLaserOben = 0xFF8000, kLaserUnten = 0x0080FF;
inline const std::vector<Bild>& bilder() {
    static const std::vector<Bild> b = {
        {"Bild1.bmp", 0xF80000},    {"Bild4.bmp", 0x00FC00},    {"Bild10.bmp", 0x0000F8},
        {"Bild11.bmp", 0xF8FC00},   {"Bild12.bmp", 0x00FCF8},   {"Bild20.bmp", 0xF800F8},
        {"Bild23.bmp", 0x808080},   {"Bild30.bmp", 0x404040},   {"Bild45.bmp", 0x202020},
        {"Bild48.bmp", 0x101010},   {"Bild18.bmp", kLaserOben}, {"Bild14.bmp", 0x88FC88},
        {"Bild16.bmp", 0x884400},   {"sun.bmp", 0xFFFF00},      {"Bild64.bmp", 0x00FF80},
        {"fireball.bmp", 0xFFFFFF},
    };
    return b;
}

inline uint16_t farbe565(uint32_t rgb) {
    return gfx::pixel::pack((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

class SceneTest : public ::testing::Test {
protected:
    static constexpr uint32_t W = 1024, H = 768;

    void SetUp() override {
        gfx::faults() = gfx::Faults{};
        old_cwd = fs::current_path();
        char pattern[] = "/tmp/sternhatz-render-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        for (const Bild& b : bilder()) {
            std::vector<uint32_t> px(4 * 4, b.farbe);
            if (std::string(b.datei) == "Bild18.bmp")
                for (int i = 8; i < 16; ++i) px[i] = kLaserUnten;
            ASSERT_TRUE(write_bmp24(dir / b.datei, 4, 4, px)) << b.datei;
        }
        fs::current_path(dir);

        ASSERT_EQ(gfx::device_create(W, H, &d3d_device), gfx::kOk);
        Device_Grundzustand(d3d_device);
        clear();

        for (Objekt& o : Objekte) o = Objekt{};
        for (Partikel& t : Partikelfeld) t = Partikel{};
        shot_list = nullptr;
        Quad_erzeugen();
    }

    void TearDown() override {
        shot_list = nullptr;  // the tests' shots live on their stacks
        for (Objekt& o : Objekte) o = Objekt{};
        D3D_Release();
        gfx::faults() = gfx::Faults{};
        fs::current_path(old_cwd);
        fs::remove_all(dir);
    }

    int szene() { return Szene_init(d3d_device); }

    void clear() {
        d3d_device->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
    }
    uint16_t px(uint32_t x, uint32_t y) const {
        return gfx::soft(d3d_device)->back_buffer()->pixels()[y * W + x];
    }

    // The pixels of one value: their count and bounding box.
    struct Flaeche {
        int count = 0;
        uint32_t x0 = W, y0 = H, x1 = 0, y1 = 0;
    };
    Flaeche flaeche(uint16_t value) const {
        Flaeche f;
        for (uint32_t y = 0; y < H; ++y)
            for (uint32_t x = 0; x < W; ++x)
                if (px(x, y) == value) {
                    ++f.count;
                    f.x0 = std::min(f.x0, x), f.x1 = std::max(f.x1, x);
                    f.y0 = std::min(f.y0, y), f.y1 = std::max(f.y1, y);
                }
        return f;
    }

    Objekt& objekt(int slot, int kind, D3DVECTOR pos, int row, int col, float sx = 1,
                   float sz = 1) {
        Objekt& o = Objekte[slot];
        o = Objekt{};
        o.kind = kind;
        o.pos = pos;
        o.size_x = sx;
        o.size_z = sz;
        o.tex_row = row;
        o.tex_col = col;
        o.health = 10;
        return o;
    }

    fs::path dir, old_cwd;
    LogCapture log;
};

}  // namespace render_test
