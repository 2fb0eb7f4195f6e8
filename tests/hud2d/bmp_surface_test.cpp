// Offscreen surfaces made from 24-bit BMP files, and files that are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "d3d/d3d_init.h"
#include "d3d/zeichnen_2d.h"
#include "platform/memory.h"
#include "tests/hud2d/hilfen.h"

namespace {

using namespace hud_test;

void put16(std::vector<uint8_t>& v, size_t at, uint32_t wert) {
    v[at] = uint8_t(wert);
    v[at + 1] = uint8_t(wert >> 8);
}
void put32(std::vector<uint8_t>& v, size_t at, uint32_t wert) {
    for (size_t i = 0; i < 4; ++i) v.at(at + i) = uint8_t(wert >> (8 * i));
}

struct Pixel24 {
    uint8_t r, g, b;
};

// A BMP file: the two headers, then rows bottom first (or as given), each
// padded to a multiple of 4 bytes.
std::vector<uint8_t> bmp_datei(int32_t breite, int32_t hoehe, uint16_t bits,
                               const std::vector<std::vector<Pixel24>>& zeilen_in_datei,
                               int64_t image_size = -1) {
    std::vector<uint8_t> d(54, 0);
    d[0] = 'B';
    d[1] = 'M';
    put32(d, 10, 54);
    put32(d, 14, 40);
    put32(d, 18, uint32_t(breite));
    put32(d, 22, uint32_t(hoehe));
    put16(d, 26, 1);
    put16(d, 28, bits);
    for (const auto& zeile : zeilen_in_datei) {
        for (const Pixel24& p : zeile) {
            d.push_back(p.b);
            d.push_back(p.g);
            d.push_back(p.r);
        }
        while ((d.size() - 54) % 4 != 0) d.push_back(0xEE);  // padding, must not show
    }
    put32(d, 34, image_size >= 0 ? uint32_t(image_size) : uint32_t(d.size() - 54));
    put32(d, 2, uint32_t(d.size()));
    return d;
}

uint16_t wort(Pixel24 p) { return uint16_t((p.b >> 3) + (p.g >> 3) * 64 + (p.r >> 3) * 2048); }

class BmpSurface : public hud_test::Mit_Faults {
protected:
    void SetUp() override {
        d3d_device = flaeche_.device();
        pfad_ =
            (std::filesystem::temp_directory_path() /
             ("sternhatz_bmp_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bmp"))
                .string();
    }
    void TearDown() override {
        d3d_device = nullptr;
        std::filesystem::remove(pfad_);
        Mit_Faults::TearDown();
    }

    const char* schreiben(const std::vector<uint8_t>& inhalt) {
        std::FILE* f = std::fopen(pfad_.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            if (!inhalt.empty()) std::fwrite(inhalt.data(), 1, inhalt.size(), f);
            std::fclose(f);
        }
        return pfad_.c_str();
    }

    // Loads the file; the surface (if any) is handed back for inspection.
    int laden(gfx::Surface** out) {
        *out = nullptr;
        return BMP_Surface_laden(pfad_.c_str(), out);
    }

    // Writes and loads datei: the result, the picture of the surface handed
    // over (empty when there is none; the surface is released) and the log.
    struct Ergebnis {
        int result;
        std::vector<std::vector<uint16_t>> bild;
        std::string log;
    };
    Ergebnis laden_aus(const std::vector<uint8_t>& datei);

    Flaeche flaeche_{64, 64};
    std::string pfad_;
};

// Reads a whole offscreen surface, row by row.
std::vector<std::vector<uint16_t>> lesen(gfx::Surface* s) {
    gfx::SurfaceDesc desc{};
    EXPECT_EQ(s->get_desc(&desc), gfx::kOk);
    gfx::LockedRect lr{};
    EXPECT_EQ(s->lock_rect(&lr, nullptr, 0), gfx::kOk);
    std::vector<std::vector<uint16_t>> bild(desc.height, std::vector<uint16_t>(desc.width));
    for (uint32_t y = 0; y < desc.height; ++y)
        for (uint32_t x = 0; x < desc.width; ++x)
            bild[y][x] = static_cast<const uint16_t*>(lr.bits)[x + y * (lr.pitch / 2)];
    s->unlock_rect();
    return bild;
}

BmpSurface::Ergebnis BmpSurface::laden_aus(const std::vector<uint8_t>& datei) {
    schreiben(datei);
    LogCapture log;
    gfx::Surface* s = nullptr;
    Ergebnis e{laden(&s), {}, ""};
    if (s != nullptr) {
        e.bild = lesen(s);
        s->release();
    }
    e.log = log.text();
    return e;
}

const Pixel24 kRot{255, 0, 0}, kGruen{0, 255, 0}, kBlau{0, 0, 255}, kWeiss{255, 255, 255},
    kGrau{100, 150, 200}, kSchwarz{0, 0, 0}, kFast{7, 7, 7}, kMisch{200, 4, 33};

// Top row red, green, blue; bottom row white, grey-blue, the rest.
const std::vector<std::vector<Pixel24>> kOben = {{kRot, kGruen, kBlau}, {kWeiss, kGrau, kMisch}};

std::vector<std::vector<uint16_t>> erwartet_oben() {
    std::vector<std::vector<uint16_t>> e;
    for (const auto& zeile : kOben) {
        e.emplace_back();
        for (const Pixel24& p : zeile) e.back().push_back(wort(p));
    }
    return e;
}

TEST_F(BmpSurface, ThreePixelRowsArePaddedAndThePictureLoadsUpright) {
    // Rows of 9 bytes padded to 12; the file holds the bottom row first.
    const auto datei = bmp_datei(3, 2, 24, {kOben[1], kOben[0]});
    ASSERT_EQ(datei.size(), 54u + 24u);
    schreiben(datei);
    LogCapture log;
    gfx::Surface* s = nullptr;
    ASSERT_EQ(laden(&s), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(lesen(s), erwartet_oben());
    EXPECT_EQ(wort(kWeiss), 0xFFDF);  // green keeps its top five bits
    EXPECT_EQ(log.text(), "2D_BMP: Datei '" + pfad_ + "' geladen \n");
    s->release();
}

TEST_F(BmpSurface, MissingImageSizeOrANegativeHeightStillLoad) {
    struct Fall {
        const char* was;
        std::vector<uint8_t> datei;
    };
    const Fall faelle[] = {
        {"image size 0", bmp_datei(3, 2, 24, {kOben[1], kOben[0]}, 0)},
        {"image size too small", bmp_datei(3, 2, 24, {kOben[1], kOben[0]}, 5)},
        {"top row first", bmp_datei(3, -2, 24, {kOben[0], kOben[1]})},
    };
    for (const Fall& fall : faelle) {
        schreiben(fall.datei);
        gfx::Surface* s = nullptr;
        ASSERT_EQ(laden(&s), 1) << fall.was;
        ASSERT_NE(s, nullptr) << fall.was;
        EXPECT_EQ(lesen(s), erwartet_oben()) << fall.was;
        s->release();
    }
}

TEST_F(BmpSurface, BrokenFilesAreRefusedWithTheirLine) {
    auto gekuerzt = [](std::vector<uint8_t> d, size_t laenge) {
        d.resize(laenge);
        return d;
    };
    const auto gut = bmp_datei(3, 2, 24, {kOben[1], kOben[0]});
    struct Fall {
        const char* was;
        std::vector<uint8_t> datei;
        std::string zeile;
    };
    const Fall faelle[] = {
        {"8 bits", bmp_datei(3, 2, 8, {kOben[1], kOben[0]}), "2D Fehler: 8 Bit\n"},
        {"32 bits", bmp_datei(3, 2, 32, {}), "2D Fehler: 32 Bit\n"},
        {"empty file", {}, ""},
        {"headers cut short", gekuerzt(gut, 53), ""},
        // Sizes the device cannot make fail as the surface creation fails.
        {"width 0", bmp_datei(0, 2, 24, {}), "2D Fehler: CreateSurface failed \n"},
        {"height 0", bmp_datei(3, 0, 24, {}), "2D Fehler: CreateSurface failed \n"},
        {"big picture, small file", bmp_datei(16000, 16000, 24, {}),
         "2D Fehler: CreateSurface no RAM \n"},
        // Only what would need an absurd surface has its own line.
        {"negative width", bmp_datei(-3, 2, 24, {}), "2D Fehler: BMP-Groesse -3 x 2\n"},
        {"absurd width", bmp_datei(1 << 30, 1, 24, {}), "2D Fehler: BMP-Groesse 1073741824 x 1\n"},
        {"absurd height", bmp_datei(1, -2147483647 - 1, 24, {}),
         "2D Fehler: BMP-Groesse 1 x -2147483648\n"},
    };
    for (const Fall& fall : faelle) {
        schreiben(fall.datei);
        LogCapture log;
        gfx::Surface* s = nullptr;
        EXPECT_EQ(laden(&s), 0) << fall.was;
        EXPECT_EQ(s, nullptr) << fall.was;
        EXPECT_EQ(log.text(), fall.zeile) << fall.was;
    }
}

// A file that ends before its last row still gives its surface to the
// caller, with zero bytes for what is missing; the load fails quietly.
TEST_F(BmpSurface, ShortFilesHandOverTheSurfaceWithZerosAndFailQuietly) {
    const auto gut = bmp_datei(3, 2, 24, {kOben[1], kOben[0]});
    auto gekuerzt = [&](size_t laenge) {
        return std::vector<uint8_t>(gut.begin(), gut.begin() + long(laenge));
    };
    const std::vector<uint16_t> unten = erwartet_oben()[1];
    struct Fall {
        const char* was;
        std::vector<uint8_t> datei;
        std::vector<std::vector<uint16_t>> bild;
    };
    const Fall faelle[] = {
        {"no pixels", gekuerzt(54), {{0, 0, 0}, {0, 0, 0}}},
        // The bottom row whole, then red and the blue byte of green.
        {"top row cut", gekuerzt(54 + 12 + 4), {{wort(kRot), 0, 0}, unten}},
    };
    for (const Fall& fall : faelle) {
        const Ergebnis e = laden_aus(fall.datei);
        EXPECT_EQ(e.result, 0) << fall.was;
        EXPECT_EQ(e.bild, fall.bild) << fall.was;  // the surface was handed over
        EXPECT_EQ(e.log, "") << fall.was;
    }

    // An image size the file does not hold matters not when the rows are there.
    const Ergebnis e = laden_aus(bmp_datei(3, 2, 24, {kOben[1], kOben[0]}, 0xFFFFFFF0u));
    EXPECT_EQ(e.result, 1);
    EXPECT_EQ(e.bild, erwartet_oben());
}

// The same picture behind a larger header, as ImageMagick and other editors
// write it: the pixels are read from the header's own offset.
std::vector<uint8_t> mit_kopf(uint32_t info_groesse, uint32_t pixel_ab,
                              const std::vector<uint8_t>& klassisch) {
    // the rest of the header, masks, gap: must not show
    std::vector<uint8_t> d(std::max<size_t>(pixel_ab, 54), 0x55);
    std::copy(klassisch.begin(), klassisch.begin() + 54, d.begin());
    std::fill(d.begin() + 54, d.begin() + 14 + long(info_groesse), 0);
    d.insert(d.end(), klassisch.begin() + 54, klassisch.end());
    put32(d, 2, uint32_t(d.size()));
    put32(d, 10, pixel_ab);
    put32(d, 14, info_groesse);
    return d;
}

TEST_F(BmpSurface, LargerHeadersAreReadFromTheirPixelOffset) {
    const auto klassisch = bmp_datei(3, 2, 24, {kOben[1], kOben[0]});
    struct Fall {
        const char* was;
        std::vector<uint8_t> datei;
    };
    auto versetzt = [&](uint32_t ab) {
        auto d = klassisch;
        put32(d, 10, ab);
        return d;
    };
    const Fall faelle[] = {
        {"V5, 124 bytes (ImageMagick)", mit_kopf(124, 138, klassisch)},
        {"V4, 108 bytes", mit_kopf(108, 122, klassisch)},
        {"V5 with a gap before the pixels", mit_kopf(124, 150, klassisch)},
        {"52 bytes", mit_kopf(52, 66, klassisch)},
        {"40 bytes, offset 0", versetzt(0)},
        {"40 bytes, offset before byte 54", versetzt(40)},
        {"40 bytes, offset past the file", versetzt(5000)},
    };
    for (const Fall& fall : faelle) {
        const Ergebnis e = laden_aus(fall.datei);
        EXPECT_EQ(e.result, 1) << fall.was;
        EXPECT_EQ(e.bild, erwartet_oben()) << fall.was;
        EXPECT_EQ(e.log, "2D_BMP: Datei '" + pfad_ + "' geladen \n") << fall.was;
    }
}

// Headers that are not Windows BMP headers are refused with a line that
// names the header's size, not a bit count read from the wrong place.
TEST_F(BmpSurface, Os2HeadersAreRefusedWithTheHeaderLine) {
    // The 12-byte core header: 16-bit width and height, planes, bit count.
    std::vector<uint8_t> kern(26 + 32, 0);
    kern[0] = 'B', kern[1] = 'M';
    put32(kern, 2, uint32_t(kern.size()));
    put32(kern, 10, 26);
    put32(kern, 14, 12);
    put16(kern, 18, 3);
    put16(kern, 20, 2);
    put16(kern, 22, 1);
    put16(kern, 24, 24);
    // The 64-byte OS/2 2.x header begins like the Windows one.
    const auto os2 = mit_kopf(64, 78, bmp_datei(3, 2, 24, {kOben[1], kOben[0]}));
    const std::pair<std::vector<uint8_t>, const char*> faelle[] = {
        {kern, "2D Fehler: BMP-Kopf mit 12 Bytes unbekannt\n"},
        {os2, "2D Fehler: BMP-Kopf mit 64 Bytes unbekannt\n"},
    };
    for (const auto& [datei, zeile] : faelle) {
        const Ergebnis e = laden_aus(datei);
        EXPECT_EQ(e.result, 0);
        EXPECT_TRUE(e.bild.empty());  // no surface
        EXPECT_EQ(e.log, zeile);
    }
}

TEST_F(BmpSurface, MissingFileIsAQuietFailure) {
    LogCapture log;
    gfx::Surface* s = nullptr;
    EXPECT_EQ(BMP_Surface_laden((pfad_ + ".gibt_es_nicht").c_str(), &s), 0);
    EXPECT_EQ(BMP_Surface_laden(std::filesystem::temp_directory_path().string().c_str(), &s), 0);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(log.text(), "");
}

TEST_F(BmpSurface, FailedSurfaceCreationLogsByItsCode) {
    schreiben(bmp_datei(3, 2, 24, {kOben[1], kOben[0]}));
    struct Fall {
        gfx::Result code;
        const char* zeile;
    };
    const Fall faelle[] = {
        {gfx::kErrOutOfMemory, "2D Fehler: CreateSurface no RAM \n"},
        {gfx::kErrOutOfVideoMemory, "2D Fehler: CreateSurface no VRAM \n"},
        {gfx::kErrInvalidCall, "2D Fehler: CreateSurface failed \n"},
    };
    for (const Fall& fall : faelle) {
        gfx::faults().create_surface = fall.code;
        LogCapture log;
        gfx::Surface* s = nullptr;
        EXPECT_EQ(laden(&s), 0);
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(log.text(), fall.zeile);
    }
    gfx::faults() = gfx::Faults{};

    // Memory for the surface's pixels or for the surface itself runs out.
    for (const int blocks : {0, 1}) {
        plat::allocation_limit() = blocks;
        LogCapture log;
        gfx::Surface* s = nullptr;
        EXPECT_EQ(laden(&s), 0);
        plat::allocation_limit() = -1;
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(log.text(), "2D Fehler: CreateSurface no RAM \n");
    }

    // Without a device there is nothing to create the surface with.
    d3d_device = nullptr;
    LogCapture log;
    gfx::Surface* s = nullptr;
    EXPECT_EQ(laden(&s), 0);
    EXPECT_EQ(log.text(), "2D Fehler: CreateSurface failed \n");
}

TEST_F(BmpSurface, FailedLockLeavesTheNewSurfaceWithTheCaller) {
    schreiben(bmp_datei(3, 2, 24, {kOben[1], kOben[0]}));
    gfx::faults().surface_lock = true;
    LogCapture log;
    gfx::Surface* s = nullptr;
    EXPECT_EQ(laden(&s), 0);
    EXPECT_EQ(log.text(), "2D Fehler: BMP LockRect() failed\n");
    ASSERT_NE(s, nullptr);
    s->release();
}

}  // namespace
