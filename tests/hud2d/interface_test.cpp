// The head-up display: panel, health bar and rocket icons in the back buffer.
#include "render/interface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "d3d/d3d_init.h"
#include "d3d/szene.h"
#include "math/matrix.h"
#include "tests/hud2d/hilfen.h"
#include "tests/support/time_limit.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

using namespace hud_test;

constexpr uint16_t kPanel = 0x9C92;
constexpr uint16_t kSchwarz = 0x0000;

class Interface : public hud_test::Mit_Faults {
protected:
    void SetUp() override {
        health_vorher_ = Objekte[0].health;
        raketen_vorher_ = raketen;
        textur_vorher_ = Texturen[4][1];
        Texturen[4][1] = nullptr;  // the icons are then plain white quads
    }
    void TearDown() override {
        text_surface = nullptr;
        Objekte[0].health = health_vorher_;
        raketen = raketen_vorher_;
        Texturen[4][1] = textur_vorher_;
        Mit_Faults::TearDown();
    }

    // The camera the world drawing leaves set for the icons.
    static void kamera(gfx::Device* device) {
        D3DMATRIX view, projektion;
        ASSERT_EQ(View_Matrix(view, {0, -25, 0}, {0, 0, 0}, {0, 0, -1}), 1);
        ASSERT_EQ(Projection_Matrix(projektion, 0.8f, 0.75f, 1.0f, 1000.0f), 1);
        device->set_transform(gfx::kTsView, &view);
        device->set_transform(gfx::kTsProjection, &projektion);
        device->clear(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
    }

    int health_vorher_ = 0, raketen_vorher_ = 0;
    gfx::Texture* textur_vorher_ = nullptr;
};

// The bottom 50 rows as the display should leave them without icons.
std::vector<uint16_t> erwartete_leiste(int bar_ende, uint16_t bar) {
    std::vector<uint16_t> e(size_t(1024) * 50, kPanel);
    for (int y = 730; y <= 750; ++y)
        for (int x = 375; x <= 1023; ++x) {
            uint16_t& p = e[size_t(x) + size_t(y - 718) * 1024];
            if (x <= bar_ende)
                p = bar;
            else if (x <= 775)
                p = kSchwarz;
        }
    return e;
}

TEST_F(Interface, HealthSetsTheBarsLengthAndColour) {
    Flaeche f(1024, 768);
    text_surface = f.surface();
    raketen = 0;
    struct Fall {
        int health;
        int ende;  // last column of the bar
        uint16_t farbe;
    };
    // clang-format off
    const Fall faelle[] = {
        {-40, 375, 0xF800}, {0, 375, 0xF800},   {1, 377, 0xF800},   {25, 425, 0xF800},
        {26, 427, 0xFAC0},  {50, 475, 0xFAC0},  {51, 477, 0xFD80},  {75, 525, 0xFD80},
        {76, 527, 0x0FC0},  {100, 575, 0x0FC0}, {200, 775, 0x0FC0},
        {300, 975, 0x0FC0},  // past the background, over the panel
        {2000, 1023, 0x0FC0}, {2147483647, 1023, 0x0FC0},  // clipped at the right edge
    };
    // clang-format on
    for (const Fall& fall : faelle) {
        f.fuellen(kLeer);
        Objekte[0].health = fall.health;
        EXPECT_EQ(Interface_zeichnen(f.device()), 1);
        EXPECT_TRUE(f.frei());
        const std::vector<uint16_t> px = f.pixel();
        const std::vector<uint16_t> oben(px.begin(), px.begin() + 1024 * 718);
        EXPECT_TRUE(std::all_of(oben.begin(), oben.end(), [](uint16_t w) { return w == kLeer; }))
            << "health " << fall.health;
        const std::vector<uint16_t> unten(px.begin() + 1024 * 718, px.end());
        EXPECT_EQ(unten, erwartete_leiste(fall.ende, fall.farbe)) << "health " << fall.health;
    }
}

// Every health from 1 to 200 gives a bar of exactly 2h + 1 columns, from 375
// to 375 + 2h (a floating-point h / 200 * 400 falls short for 29, 57, 58,
// 113 to 116 and others).
TEST_F(Interface, BarEndsAtExactlyTwiceTheHealthForEveryHealthUpTo200) {
    Flaeche f(1024, 768);
    text_surface = f.surface();
    raketen = 0;
    std::vector<int> falsch;
    for (int h = 1; h <= 200; ++h) {
        Objekte[0].health = h;
        Interface_zeichnen(f.device());
        const std::vector<uint16_t> px = f.pixel();
        const uint16_t* reihe = &px[size_t(740) * 1024];
        const uint16_t farbe = reihe[375];
        int ende = 375;
        while (ende + 1 < 1024 && reihe[ende + 1] == farbe) ++ende;
        if (ende != 375 + 2 * h) falsch.push_back(h);
    }
    EXPECT_EQ(falsch, std::vector<int>{});
}

// Bounding boxes of the icon pixels (anything but panel grey left of the bar).
struct Box {
    int l = 1 << 30, o = 1 << 30, r = -1, u = -1, n = 0;
};

std::vector<Box> icons(const Flaeche& f) {
    const std::vector<uint16_t> px = f.pixel();
    std::vector<Box> boxen;
    std::vector<bool> spalte(375, false);
    for (int y = 718; y < 768; ++y)
        for (int x = 0; x < 375; ++x)
            if (px[size_t(x) + size_t(y) * 1024] != kPanel) spalte[x] = true;
    for (int x = 0; x < 375; ++x) {
        if (!spalte[x]) continue;
        if (boxen.empty() || boxen.back().r < x - 1) boxen.emplace_back();
        Box& b = boxen.back();
        for (int y = 718; y < 768; ++y)
            if (px[size_t(x) + size_t(y) * 1024] != kPanel) {
                b.l = std::min(b.l, x);
                b.r = std::max(b.r, x);
                b.o = std::min(b.o, y);
                b.u = std::max(b.u, y);
                ++b.n;
            }
    }
    return boxen;
}

TEST_F(Interface, OneIconPerRocketInARowAtTheLeftOfThePanel) {
    Flaeche f(1024, 768);
    text_surface = f.surface();
    Objekte[0].health = 100;
    kamera(f.device());

    raketen = 0;
    Interface_zeichnen(f.device());
    EXPECT_TRUE(icons(f).empty());

    for (int anzahl : {1, 3, 9}) {
        f.fuellen(kLeer);
        kamera(f.device());
        raketen = anzahl;
        LogCapture log;
        EXPECT_EQ(Interface_zeichnen(f.device()), 1);
        EXPECT_EQ(log.text(), "");
        const std::vector<Box> boxen = icons(f);
        ASSERT_EQ(boxen.size(), size_t(anzahl));
        for (int k = 0; k < anzahl; ++k) {
            const Box& b = boxen[k];
            // The first covers pixels 38..52 across and 722..752 down (its
            // corners fall on 37.65..52.71 and 721.92..752.33, and the pixel
            // centres at whole numbers inside are drawn); each next one lies
            // 36.5 pixels further right.
            if (k == 0) {
                EXPECT_EQ(b.l, 38);
                EXPECT_EQ(b.r, 52);
            }
            EXPECT_NEAR(b.l, 38 + 36.5 * k, 1.0) << "icon " << k;
            EXPECT_NEAR(b.r, 52 + 36.5 * k, 1.0) << "icon " << k;
            EXPECT_EQ(b.o, 722) << "icon " << k;
            EXPECT_EQ(b.u, 752) << "icon " << k;
            // A solid quad of about 14 x 31 pixels, not a sliver.
            EXPECT_GE(b.r - b.l + 1, 13) << "icon " << k;
            EXPECT_GE(b.u - b.o + 1, 30) << "icon " << k;
            EXPECT_EQ(b.n, (b.r - b.l + 1) * (b.u - b.o + 1)) << "icon " << k;
        }
    }
}

// The row of icons ends at the right edge of the screen: icon 28 still shows
// its left columns, icon 29 lies wholly outside. Any count from 28 up gives
// the same picture, and two billion rockets take no longer than 28.
TEST_F(Interface, IconsEndAtTheRightEdgeHoweverManyRockets) {
    Flaeche f(1024, 768);
    text_surface = f.surface();
    Objekte[0].health = 100;
    auto bild = [&](int anzahl) {
        f.fuellen(kLeer);
        kamera(f.device());
        raketen = anzahl;
        Interface_zeichnen(f.device());
        return f.pixel();
    };
    const std::vector<uint16_t> bei27 = bild(27);
    const std::vector<uint16_t> bei28 = bild(28);
    EXPECT_NE(bei27, bei28);
    EXPECT_NE(bei28[size_t(1023) + size_t(735) * 1024], kPanel);  // icon 28 at the edge
    for (int anzahl : {29, 30, 1000}) EXPECT_EQ(bild(anzahl), bei28) << anzahl;

    const auto outcome = testlimit::run_within(std::chrono::seconds(20),
                                               [&] { return bild(2000000000) == bei28 ? 0 : 1; });
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.status, 0);
}

TEST_F(Interface, FailedIconDrawsLogOneLineEachAndTheRestIsDrawn) {
    Flaeche f(1024, 768);
    text_surface = f.surface();
    Objekte[0].health = 100;
    kamera(f.device());
    gfx::faults().draw_primitive = true;

    raketen = 0;  // no icon, no draw call
    {
        LogCapture log;
        EXPECT_EQ(Interface_zeichnen(f.device()), 1);
        EXPECT_EQ(log.text(), "");
    }
    raketen = 2;
    LogCapture log;
    EXPECT_EQ(Interface_zeichnen(f.device()), 1);
    EXPECT_EQ(log.text(), "Fehler Interface-Raketen zeichnen\nFehler Interface-Raketen zeichnen\n");
    EXPECT_TRUE(icons(f).empty());
    EXPECT_EQ(f.at(500, 740), 0x0FC0);
}

// A display without 1024 x 768 gives a smaller back buffer: the panel and the
// bar are cut off at its edges (or fall outside altogether).
TEST_F(Interface, SmallerBackBuffersAreNotOverrun) {
    Objekte[0].health = 300;
    raketen = 0;  // the icons are the rasterizer's to clip
    struct Fall {
        int breite, hoehe;
        size_t geschrieben;
    };
    // clang-format off
    const Fall faelle[] = {
        {640, 480, 0},                  // everything below the last row
        {800, 600, 0},
        {700, 740, size_t(700) * 22},   // panel rows 718..739 only
        {100, 50, 0},
    };
    // clang-format on
    for (const Fall& fall : faelle) {
        Flaeche f(uint32_t(fall.breite), uint32_t(fall.hoehe));
        text_surface = f.surface();
        LogCapture log;
        EXPECT_EQ(Interface_zeichnen(f.device()), 1);
        EXPECT_TRUE(f.frei());
        const std::vector<Punkt> px = geschrieben(f);
        EXPECT_EQ(px.size(), fall.geschrieben) << fall.breite << "x" << fall.hoehe;
        EXPECT_EQ(log.text(), "");
        text_surface = nullptr;
    }
}

}  // namespace
