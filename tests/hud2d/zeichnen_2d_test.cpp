// Points, rectangles and lines written straight into a 16-bit surface.
#include "d3d/zeichnen_2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/hud2d/hilfen.h"

namespace {

using namespace hud_test;

class Zeichnen2D : public hud_test::Mit_Faults {};

TEST(Farbwort, GreenByTheSixBitShiftAndTermsAddedWithCarryLost) {
    struct Fall {
        int r, g, b;
        uint16_t wort;
    };
    // clang-format off
    const Fall faelle[] = {
        {0, 255, 0, 0x0FC0},      // the frame-rate line and the green bar
        {50, 50, 50, 0x9C92},     // the panel
        {0, 0, 0, 0x0000},
        {255, 0, 0, 0xF800},      // the red bar
        {255, 75, 0, 0xFAC0},     // green 75 mod 64 = 11 lands in the red field
        {255, 150, 0, 0xFD80},
        {255, 255, 255, 0x07DF},  // the carry out of the top bit is lost
        {0, 32, 0, 0x0800},       // green 32 adds into the lowest red bit
        {-1, -1, -1, 0x07DF},     // low byte first: -1 is 255
        {256 + 3, 512 + 1, 1024 + 2, 3 * 2048 + 64 + 2},
    };
    // clang-format on
    for (const Fall& f : faelle)
        EXPECT_EQ(Farbwort(f.r, f.g, f.b), f.wort) << f.r << "," << f.g << "," << f.b;
}

TEST_F(Zeichnen2D, PointInsideIsWrittenOutsideReturnsZeroAndLeavesTheSurfaceUnlocked) {
    Flaeche f(40, 30);
    LogCapture log;
    // clang-format off
    const std::tuple<int, int, int> faelle[] = {
        {0, 0, 1},  {39, 29, 1}, {40, 0, 0}, {0, 30, 0}, {-1, 5, 0},
        {5, -1, 0}, {INT_MIN, INT_MIN, 0},  {INT_MAX, 0, 0},
    };
    // clang-format on
    for (const auto& [x, y, ergebnis] : faelle) {
        f.fuellen(kLeer);
        EXPECT_EQ(M_P(x, y, 0, 255, 0, f.surface()), ergebnis) << x << "," << y;
        EXPECT_TRUE(f.frei());
        const std::vector<Punkt> erwartet =
            ergebnis ? std::vector<Punkt>{{x, y}} : std::vector<Punkt>{};
        EXPECT_EQ(geschrieben(f), erwartet) << x << "," << y;
        if (ergebnis) {
            EXPECT_EQ(f.at(x, y), 0x0FC0);
        }
    }
    EXPECT_EQ(log.text(), "");
}

TEST_F(Zeichnen2D, FailedDescriptionOrLockLogsOneLineAndDrawsNothing) {
    Flaeche f(20, 20);
    struct Fall {
        bool desc;
        const char* zeile_p;
        const char* zeile_r;
        const char* zeile_l;
    };
    // clang-format off
    const Fall faelle[] = {
        {true, "2D Fehler: M_P GetDesc() failed\n", "2D Fehler: M_R GetDesc() failed\n",
         "2D Fehler: M_L GetDesc() failed\n"},
        {false, "2D Fehler: M_P LockRect() failed\n", "2D Fehler: M_R LockRect() failed\n",
         "2D Fehler: M_L LockRect() failed\n"},
    };
    // clang-format on
    for (const Fall& fall : faelle) {
        gfx::faults().surface_get_desc = fall.desc;
        gfx::faults().surface_lock = !fall.desc;
        {
            LogCapture log;
            EXPECT_EQ(M_P(1, 1, 255, 255, 255, f.surface()), 0);
            EXPECT_EQ(log.text(), fall.zeile_p);
        }
        {
            LogCapture log;
            EXPECT_EQ(M_R(0, 0, 5, 5, 255, 255, 255, f.surface(), 1), 0);
            EXPECT_EQ(log.text(), fall.zeile_r);
        }
        {
            LogCapture log;
            EXPECT_EQ(M_L(0, 0, 5, 5, 255, 255, 255, f.surface()), 0);
            EXPECT_EQ(log.text(), fall.zeile_l);
        }
        gfx::faults() = gfx::Faults{};
        EXPECT_TRUE(geschrieben(f).empty());
    }
}

TEST_F(Zeichnen2D, NoSurfaceCountsAsAFailedDescription) {
    LogCapture log;
    EXPECT_EQ(M_P(0, 0, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(M_R(0, 0, 1, 1, 1, 1, 1, nullptr, 1), 0);
    EXPECT_EQ(M_L(0, 0, 1, 1, 1, 1, 1, nullptr), 0);
    EXPECT_EQ(log.text(),
              "2D Fehler: M_P GetDesc() failed\n2D Fehler: M_R GetDesc() failed\n"
              "2D Fehler: M_L GetDesc() failed\n");
}

TEST_F(Zeichnen2D, PanelFillsTheBottomFiftyRowsAndNothingElse) {
    Flaeche f(1024, 768);
    EXPECT_EQ(M_R(0, 718, 1023, 767, 50, 50, 50, f.surface(), 1), 1);
    EXPECT_TRUE(f.frei());
    const std::vector<uint16_t> px = f.pixel();
    size_t grau = 0, anders = 0;
    for (int y = 0; y < 768; ++y)
        for (int x = 0; x < 1024; ++x) {
            const uint16_t w = px[size_t(x) + size_t(y) * 1024];
            if (y >= 718 ? w == 0x9C92 : w == kLeer)
                ++grau;
            else
                ++anders;
        }
    EXPECT_EQ(anders, 0u);
    EXPECT_EQ(grau, 1024u * 768u);
}

// The rectangles are given on a 100 x 50 surface; expected is the set of
// pixels as left, top, right, bottom boxes (inclusive).
struct Kasten {
    int l, o, r, u;
};

std::vector<Punkt> kaesten(std::initializer_list<Kasten> liste) {
    std::set<std::pair<int, int>> menge;
    for (const Kasten& k : liste)
        for (int y = k.o; y <= k.u; ++y)
            for (int x = k.l; x <= k.r; ++x) menge.insert({y, x});
    std::vector<Punkt> v;
    for (const auto& [y, x] : menge) v.push_back({x, y});
    return v;
}

TEST_F(Zeichnen2D, RectanglesAreClampedAndClippedToTheSurface) {
    Flaeche f(100, 50);
    struct Fall {
        const char* was;
        int x1, y1, x2, y2, filled;
        std::vector<Punkt> erwartet;
    };
    // clang-format off
    const Fall faelle[] = {
        {"inside, filled", 10, 5, 12, 6, 1, kaesten({{10, 5, 12, 6}})},
        {"x2 far right", 90, 0, 2000, 1, 1, kaesten({{90, 0, 99, 1}})},
        {"everything out, filled", -50, -50, 2000, 2000, 1, kaesten({{0, 0, 99, 49}})},
        {"outline, one column", 7, 3, 7, 9, 0, kaesten({{7, 3, 7, 9}})},
        {"outline inside", 2, 3, 6, 8, 0,
         kaesten({{2, 3, 6, 3}, {2, 8, 6, 8}, {2, 3, 2, 8}, {6, 3, 6, 8}})},
        {"outline around the surface", -10, -10, 200, 200, 0,
         kaesten({{0, 0, 99, 0}, {0, 49, 99, 49}, {0, 0, 0, 49}, {99, 0, 99, 49}})},
        // The far ends are clamped, the near ones are not: a top below the
        // surface leaves only the clamped bottom edge.
        {"outline below the surface", 10, 60, 20, 70, 0, kaesten({{10, 49, 20, 49}})},
        {"outline right of the surface", 150, 10, 300, 20, 0, {}},
        {"outline left of the surface", -30, 10, -5, 20, 0, {}},
        {"filled below the surface", 10, 60, 20, 70, 1, {}},
        {"x1 > x2", 20, 5, 10, 8, 1, {}},
        {"x1 > x2, outline", 20, 5, 10, 8, 0, {}},
        {"y1 > y2, filled", 10, 8, 20, 5, 1, {}},
        {"extreme corners, outline", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0,
         kaesten({{0, 0, 99, 0}, {0, 49, 99, 49}, {0, 0, 0, 49}, {99, 0, 99, 49}})},
    };
    // clang-format on
    for (const Fall& fall : faelle) {
        f.fuellen(kLeer);
        EXPECT_EQ(M_R(fall.x1, fall.y1, fall.x2, fall.y2, 255, 0, 0, f.surface(), fall.filled), 1)
            << fall.was;
        EXPECT_EQ(geschrieben(f), fall.erwartet) << fall.was;
        EXPECT_TRUE(f.frei()) << fall.was;
    }
}

TEST_F(Zeichnen2D, LinesWalkAsTheIntegerStepsGive) {
    Flaeche f(64, 64);
    struct Fall {
        int x1, y1, x2, y2;
        std::vector<Punkt> erwartet;
    };
    // clang-format off
    const Fall faelle[] = {
        // x-major: the row moves only once the error exceeds dx, one row short.
        {0, 0, 10, 5,
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 1}, {5, 2}, {6, 2}, {7, 3}, {8, 3}, {9, 4}, {10, 4}}},
        // y-major: the column moves at the first step already, ends on the spot.
        {0, 0, 5, 10,
         {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}, {3, 5}, {3, 6}, {4, 7}, {4, 8}, {5, 9}, {5, 10}}},
        // The same walks backwards start at the other end.
        {10, 5, 0, 0,
         {{10, 5}, {9, 5}, {8, 5}, {7, 4}, {6, 4}, {5, 3}, {4, 3}, {3, 2}, {2, 2}, {1, 1}, {0, 1}}},
        {5, 10, 0, 0,
         {{5, 10}, {4, 9}, {4, 8}, {3, 7}, {3, 6}, {2, 5}, {2, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}}},
        {3, 7, 8, 7, {{3, 7}, {4, 7}, {5, 7}, {6, 7}, {7, 7}, {8, 7}}},  // horizontal, exact
        {3, 7, 3, 7, {{3, 7}}},                                          // one point
        {0, 3, 3, 0, {{0, 3}, {1, 2}, {2, 1}, {3, 0}}},                  // dx = dy
    };
    // clang-format on
    for (const Fall& fall : faelle) {
        f.fuellen(kLeer);
        EXPECT_EQ(M_L(fall.x1, fall.y1, fall.x2, fall.y2, 0, 255, 0, f.surface()), 1);
        std::vector<Punkt> erwartet = fall.erwartet;
        std::sort(erwartet.begin(), erwartet.end(),
                  [](Punkt a, Punkt b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); });
        EXPECT_EQ(geschrieben(f), erwartet)
            << fall.x1 << "," << fall.y1 << " -> " << fall.x2 << "," << fall.y2;
        EXPECT_TRUE(f.frei());
    }
}

// A line drawn on a small surface shows exactly the part of the same line
// drawn well inside a big one: clipping never moves a pixel.
TEST_F(Zeichnen2D, LinesReachingPastTheSurfaceAreClippedWithoutMovingAPixel) {
    Flaeche klein(100, 50);
    Flaeche gross(512, 512);
    constexpr int kVersatz = 200;
    uint32_t zustand = 12345;
    auto zufall = [&](int von, int bis) {
        zustand = zustand * 1103515245u + 12345u;
        return von + int((zustand >> 8) % uint32_t(bis - von + 1));
    };
    for (int i = 0; i < 200; ++i) {
        const int x1 = zufall(-150, 250), y1 = zufall(-120, 170);
        const int x2 = zufall(-150, 250), y2 = zufall(-120, 170);
        klein.fuellen(kLeer);
        gross.fuellen(kLeer);
        ASSERT_EQ(M_L(x1, y1, x2, y2, 255, 255, 255, klein.surface()), 1);
        ASSERT_EQ(M_L(x1 + kVersatz, y1 + kVersatz, x2 + kVersatz, y2 + kVersatz, 255, 255, 255,
                      gross.surface()),
                  1);
        std::vector<Punkt> erwartet;
        for (const Punkt& p : geschrieben(gross)) {
            const Punkt q{p.x - kVersatz, p.y - kVersatz};
            if (q.x >= 0 && q.x < 100 && q.y >= 0 && q.y < 50) erwartet.push_back(q);
        }
        ASSERT_EQ(geschrieben(klein), erwartet) << x1 << "," << y1 << " -> " << x2 << "," << y2;
    }
}

TEST_F(Zeichnen2D, EndlessLinesFinishAndKeepTheirCourse) {
    Flaeche f(100, 50);
    // Corner to corner of the int range: the diagonal through (0, 0).
    EXPECT_EQ(M_L(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 255, 0, f.surface()), 1);
    std::vector<Punkt> diagonale;
    for (int i = 0; i < 50; ++i) diagonale.push_back({i, i});
    EXPECT_EQ(geschrieben(f), diagonale);

    f.fuellen(kLeer);
    EXPECT_EQ(M_L(INT_MAX, 10, INT_MIN, 10, 0, 255, 0, f.surface()), 1);
    EXPECT_EQ(geschrieben(f), kaesten({{0, 10, 99, 10}}));

    f.fuellen(kLeer);
    EXPECT_EQ(M_L(20, INT_MIN, 20, INT_MAX, 0, 255, 0, f.surface()), 1);
    EXPECT_EQ(geschrieben(f), kaesten({{20, 0, 20, 49}}));
    EXPECT_TRUE(f.frei());
}

}  // namespace
