// The built-in pixel font: glyphs, the pen and its limits.
#include "d3d/schrift.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/hud2d/hilfen.h"

namespace {

using namespace hud_test;

class Schrift : public hud_test::Mit_Faults {};

constexpr uint16_t kGruen = 0x0FC0;

// The rightmost written column, or -1.
int rechter_rand(const Flaeche& f) {
    int r = -1;
    for (const Punkt& p : geschrieben(f)) r = std::max(r, p.x);
    return r;
}

int linker_rand(const Flaeche& f) {
    int l = f.breite();
    for (const Punkt& p : geschrieben(f)) l = std::min(l, p.x);
    return l;
}

TEST_F(Schrift, FrameRateLineForSixtyFps) {
    Flaeche f(1024, 768);
    char zeile[64];
    std::snprintf(zeile, sizeof zeile, "Framerate %d fps", 60);
    EXPECT_EQ(M_T(10, 20, 0, 255, 0, f.surface(), zeile), 1);
    EXPECT_TRUE(f.frei());

    const std::vector<Punkt> px = geschrieben(f);
    EXPECT_EQ(px.size(), 229u);
    const std::vector<uint16_t> alle = f.pixel();
    for (const Punkt& p : px) {
        EXPECT_EQ(alle[size_t(p.x) + size_t(p.y) * 1024], kGruen);
        EXPECT_TRUE(p.x >= 10 && p.x <= 96 && p.y >= 12 && p.y <= 22) << p.x << "," << p.y;
    }
    EXPECT_EQ(linker_rand(f), 10);
    EXPECT_EQ(rechter_rand(f), 96);

    // Where the pen stands after each character: a '!' (one column at the
    // pen) written after the first n characters shows it.
    const int stift[] = {16, 20, 26, 36, 42, 46, 52, 56, 62, 66, 72, 77, 81, 86, 92, 98};
    const std::string text = zeile;
    ASSERT_EQ(text.size(), std::size(stift));
    Flaeche klein(128, 32);
    for (size_t n = 1; n <= text.size(); ++n) {
        klein.fuellen(kLeer);
        M_T(10, 20, 0, 255, 0, klein.surface(), (text.substr(0, n) + "!").c_str());
        EXPECT_EQ(rechter_rand(klein), stift[n - 1]) << "after " << text.substr(0, n);
    }
}

// Glyph pictures as drawn at pen (2, 10) on a small surface: rows 2 .. 12 are
// y - 8 .. y + 2, columns 2 .. 10 the pen column onwards.
TEST_F(Schrift, GlyphsStandOnTheBaselineWithTheirDescenders) {
    struct Fall {
        const char* text;
        std::vector<std::string> bild;
    };
    const Fall faelle[] = {
        {"A",
         {"...#.....", "..#.#....", "..#.#....", "..#.#....", ".#...#...", ".#####...", ".#...#...",
          "#.....#..", "#.....#..", ".........", "........."}},
        {"g",
         {".........", ".........", ".##.#....", "#..##....", "#...#....", "#...#....", "#...#....",
          "#..##....", ".##.#....", "....#....", "####....."}},
        {"W",
         {"#.......#", "#...#...#", "#...#...#", ".#..#..#.", ".#.#.#.#.", ".#.#.#.#.", ".#.#.#.#.",
          "..#...#..", "..#...#.."}},
        {"j",
         {".#.......", ".........", ".#.......", ".#.......", ".#.......", ".#.......", ".#.......",
          ".#.......", ".#.......", "#........", "........."}},
    };
    Flaeche f(16, 16);
    for (const Fall& fall : faelle) {
        f.fuellen(kLeer);
        ASSERT_EQ(M_T(2, 10, 0, 255, 0, f.surface(), fall.text), 1);
        const std::vector<uint16_t> px = f.pixel();
        std::vector<std::string> bild;
        size_t ausserhalb = 0;
        for (int y = 0; y < 16; ++y) {
            std::string reihe;
            for (int x = 0; x < 16; ++x) {
                const bool gesetzt = px[size_t(x) + size_t(y) * 16] != kLeer;
                if (y >= 2 && y <= 12 && x >= 2 && x <= 10)
                    reihe += gesetzt ? '#' : '.';
                else if (gesetzt)
                    ++ausserhalb;
            }
            if (!reihe.empty()) bild.push_back(reihe);
        }
        std::vector<std::string> erwartet = fall.bild;
        erwartet.resize(11, ".........");
        EXPECT_EQ(bild, erwartet) << fall.text;
        EXPECT_EQ(ausserhalb, 0u) << fall.text;
    }
}

TEST_F(Schrift, LinesAboveEightOrBelowSixHundredAreNotEvenLocked) {
    Flaeche f(1024, 768);
    gfx::faults().surface_lock = true;  // a lock would fail and log
    LogCapture log;
    EXPECT_EQ(M_T(10, 7, 0, 255, 0, f.surface(), "A"), 1);
    EXPECT_EQ(M_T(10, 601, 0, 255, 0, f.surface(), "A"), 1);
    EXPECT_EQ(M_T(10, -100000, 0, 255, 0, nullptr, "A"), 1);
    EXPECT_EQ(log.text(), "");
    gfx::faults().surface_lock = false;
    EXPECT_TRUE(geschrieben(f).empty());

    // The limits themselves are drawn: y = 8 puts the top row into row 0,
    // y = 600 the lower descender into row 602.
    EXPECT_EQ(M_T(10, 8, 0, 255, 0, f.surface(), "A"), 1);
    EXPECT_EQ(f.at(13, 0), kGruen);
    f.fuellen(kLeer);
    EXPECT_EQ(M_T(10, 600, 0, 255, 0, f.surface(), "g"), 1);
    int unten = 0;
    for (const Punkt& p : geschrieben(f)) unten = std::max(unten, p.y);
    EXPECT_EQ(unten, 602);
}

TEST_F(Schrift, PenBelowZeroSkipsAndPastSevenEightyEightDropsTheRest) {
    Flaeche f(1024, 768);
    struct Fall {
        int x;
        const char* text;
        size_t pixel;  // an 'A' has 20
        int links, rechts;
    };
    const Fall faelle[] = {
        {780, "AAA", 40, 780, 794},  // at 780 and 788; the third (pen 796) is dropped
        {788, "A", 20, 788, 794},
        {789, "A", 0, 0, 0},
        {-5, "AA", 20, 5, 11},  // the first only moves the pen to 5
        {-15, "AA", 0, 0, 0},   // pens -5, then 5: nothing left to draw
        {-1,
         "\xC8\xC8"
         "A",
         20, 13, 19},  // skipped bytes move by 10 whatever they are
    };
    for (const Fall& fall : faelle) {
        f.fuellen(kLeer);
        EXPECT_EQ(M_T(fall.x, 100, 0, 255, 0, f.surface(), fall.text), 1);
        EXPECT_EQ(geschrieben(f).size(), fall.pixel) << fall.x << " " << fall.text;
        if (fall.pixel == 0) continue;
        EXPECT_EQ(linker_rand(f), fall.links) << fall.x << " " << fall.text;
        EXPECT_EQ(rechter_rand(f), fall.rechts) << fall.x << " " << fall.text;
    }
}

TEST_F(Schrift, BytesWithoutAGlyphMoveThePenByFour) {
    Flaeche f(64, 32);
    // Space, '#', a byte above 127, a control byte, '@', '\\', '_' and '{'.
    for (const char* text : {" A", "#A",
                             "\xC8"
                             "A",
                             "\x01"
                             "A",
                             "@A", "\\A", "_A", "{A",
                             "\x7F"
                             "A"}) {
        f.fuellen(kLeer);
        EXPECT_EQ(M_T(0, 20, 0, 255, 0, f.surface(), text), 1);
        EXPECT_EQ(geschrieben(f).size(), 20u) << int(static_cast<unsigned char>(text[0]));
        EXPECT_EQ(linker_rand(f), 4) << int(static_cast<unsigned char>(text[0]));
    }
}

TEST_F(Schrift, EmptyTextLocksAndFailedLockLogsOneLine) {
    Flaeche f(64, 32);
    {
        LogCapture log;
        EXPECT_EQ(M_T(0, 20, 0, 255, 0, f.surface(), ""), 1);
        EXPECT_TRUE(f.frei());
        EXPECT_TRUE(geschrieben(f).empty());
        EXPECT_EQ(log.text(), "");
    }
    gfx::faults().surface_lock = true;
    for (const char* text : {"", "Framerate 60 fps"}) {
        LogCapture log;
        EXPECT_EQ(M_T(0, 20, 0, 255, 0, f.surface(), text), 0);
        EXPECT_EQ(log.text(), "2D Fehler: M_T LockRect() failed\n");
    }
    {
        LogCapture log;
        EXPECT_EQ(M_T(0, 20, 0, 255, 0, nullptr, "A"), 0);
        EXPECT_EQ(log.text(), "2D Fehler: M_T LockRect() failed\n");
    }
    gfx::faults() = gfx::Faults{};
    EXPECT_TRUE(geschrieben(f).empty());

    // The text reads no surface description: a description that cannot be
    // read changes nothing, the lock is its only failure.
    M_T(0, 20, 0, 255, 0, f.surface(), "A");
    const std::vector<Punkt> erwartet = geschrieben(f);
    ASSERT_FALSE(erwartet.empty());
    f.fuellen(kLeer);
    gfx::faults().surface_get_desc = true;
    LogCapture log;
    EXPECT_EQ(M_T(0, 20, 0, 255, 0, f.surface(), "A"), 1);
    EXPECT_EQ(log.text(), "");
    gfx::faults() = gfx::Faults{};
    EXPECT_TRUE(f.frei());
    EXPECT_EQ(geschrieben(f), erwartet);
}

// On a surface smaller than the 797 x 603 the font can reach, text is cut
// off at the edges; every pixel inside is the one a big surface shows.
TEST_F(Schrift, SmallSurfacesClipTheText) {
    std::string alle;
    for (int c = 33; c <= 122; ++c) alle += char(c);
    Flaeche gross(1024, 768);
    Flaeche klein640(640, 480);
    Flaeche klein100(100, 50);
    const int stellen[][2] = {{0, 8},   {10, 20}, {560, 470}, {600, 478}, {620, 600},
                              {95, 45}, {95, 55}, {-7, 30},   {780, 300}, {0, 600}};
    for (const auto& s : stellen) {
        gross.fuellen(kLeer);
        M_T(s[0], s[1], 0, 255, 0, gross.surface(), alle.c_str());
        const std::vector<Punkt> gross_px = geschrieben(gross);
        for (Flaeche* klein : {&klein640, &klein100}) {
            klein->fuellen(kLeer);
            EXPECT_EQ(M_T(s[0], s[1], 0, 255, 0, klein->surface(), alle.c_str()), 1);
            EXPECT_TRUE(klein->frei());
            std::vector<Punkt> erwartet;
            for (const Punkt& p : gross_px)
                if (p.x < klein->breite() && p.y < klein->hoehe()) erwartet.push_back(p);
            EXPECT_EQ(geschrieben(*klein), erwartet)
                << klein->breite() << "x" << klein->hoehe() << " at " << s[0] << "," << s[1];
        }
    }
}

}  // namespace
