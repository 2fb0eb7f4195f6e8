// Pixel-exact drawing on a 32 x 24 back buffer.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "gfx_fixture.h"
#include "platform/gfx/pixel.h"

using namespace gfx_test;

namespace {

constexpr uint16_t kHalfWhite = 0x8410;  // white at alpha 0.5 over black, once
constexpr uint16_t kRed = 0xF800, kGreen = 0x07E0;

bool in_rect(uint32_t x, uint32_t y, float x0, float y0, float x1, float y1) {
    // Pixel centres sit at integer coordinates.
    const float cx = float(x), cy = float(y);
    return cx >= x0 && cx < x1 && cy >= y0 && cy < y1;
}

}  // namespace

TEST(Pixel, RoundedDivisionBy255IsExact) {
    for (uint32_t x = 0; x <= 255 * 255; ++x)
        ASSERT_EQ(gfx::pixel::div255_round(x), (x + 127) / 255) << x;
    for (uint32_t c = 0; c < 32; ++c) EXPECT_EQ(gfx::pixel::narrow5(gfx::pixel::widen5(c)), c);
    for (uint32_t c = 0; c < 64; ++c) EXPECT_EQ(gfx::pixel::narrow6(gfx::pixel::widen6(c)), c);
}

// The blend that works on three channels at once gives, channel by channel,
// round(s*a + d*(255 - a)) / 255 of the widened destination, narrowed.
TEST(Pixel, BlendMatchesTheChannelFormula) {
    using namespace gfx::pixel;
    auto expected = [](uint32_t argb, uint32_t a, uint16_t dst) {
        auto mix = [a](uint32_t s, uint32_t d) { return div255_round(s * a + d * (255 - a)); };
        return pack(mix((argb >> 16) & 0xFF, widen5(dst >> 11)),
                    mix((argb >> 8) & 0xFF, widen6((dst >> 5) & 63)),
                    mix(argb & 0xFF, widen5(dst & 31)));
    };
    const uint32_t sources[] = {0x000000, 0xFFFFFF, 0xC86432, 0x01FE80, 0x7F807F};
    const uint32_t alphas[] = {0, 1, 64, 127, 128, 200, 254, 255};
    for (uint32_t d = 0; d <= 0xFFFF; ++d) {
        ASSERT_EQ(widen_lanes(uint16_t(d)),
                  lanes(widen5(d >> 11), widen6((d >> 5) & 63), widen5(d & 31)));
        // At alpha 0 nothing changes (a hidden sprite may go through the blend).
        ASSERT_EQ(blend(lanes_of_argb(0xC86432), 0, uint16_t(d)), d);
        for (uint32_t src : sources)
            for (uint32_t a : alphas)
                ASSERT_EQ(blend(lanes_of_argb(src), a, uint16_t(d)), expected(src, a, uint16_t(d)))
                    << std::hex << src << " a " << a << " over " << d;
    }
    // Every alpha and channel value over a few destinations.
    for (uint32_t a = 0; a <= 255; ++a)
        for (uint32_t c = 0; c <= 255; ++c)
            for (uint16_t d : {0x0000, 0xFFFF, 0x1234, 0x8410}) {
                const uint32_t src = (c << 16) | ((255 - c) << 8) | (c ^ 0x5A);
                ASSERT_EQ(blend(lanes_of_argb(src), a, d), expected(src, a, d));
            }
}

#if defined(__SSE2__)
// Eight pixels at a time give what one pixel at a time gives.
TEST(Pixel, EightLaneBlendMatchesTheScalarBlend) {
    using namespace gfx::pixel;
    const uint32_t sources[] = {0xFF000000, 0xFFFFFFFF, 0xFFC86432, 0x8001FE80,
                                0x017F807F, 0xFF123456, 0xFFEDCBA9, 0xFF00FF00};
    const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources));
    const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sources + 4));
    for (uint32_t a = 0; a <= 255; ++a)
        for (uint32_t base = 0; base <= 0xFFFF; base += 8) {
            uint16_t dst[8], out[8];
            for (uint32_t k = 0; k < 8; ++k)
                dst[k] = uint16_t((base + k) * 40503u);  // spread over all
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out),
                blend8(t0, t1, a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst))));
            for (uint32_t k = 0; k < 8; ++k)
                ASSERT_EQ(out[k], blend(lanes_of_argb(sources[k]), a, dst[k]))
                    << std::hex << sources[k] << " a " << a << " over " << dst[k];
        }
}
#endif

// Every pixel whose centre (integer x, y) lies inside is drawn exactly once:
// a 50% blend applied twice would show. Edges run through pixel centres, so
// the top-left rule decides, and the quads' diagonals cross centres too.
TEST_F(DeviceTest, QuadsSharingEdgesCoverEachPixelOnce) {
    white_material(0.5f);
    blend_on();
    struct Rect {
        float x0, y0, x1, y1;
    };
    const Rect rects[] = {{2, 1, 10, 9},       // left
                          {10, 1, 18, 9},      // shares its left edge
                          {2, 9, 18, 16.75f},  // shares the bottom of both
                          {20.3f, 3.7f, 29.9f, 22.1f}};
    for (const Rect& r : rects) ASSERT_EQ(draw(quad(r.x0, r.y0, r.x1, r.y1)), gfx::kOk);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x) {
            bool inside = false;
            for (const Rect& r : rects) inside |= in_rect(x, y, r.x0, r.y0, r.x1, r.y1);
            ASSERT_EQ(px(x, y), inside ? kHalfWhite : 0) << x << "," << y;
        }
}

TEST_F(DeviceTest, TriangleFanCoversItsRectangleOnce) {
    white_material(0.5f);
    blend_on();
    dev->set_render_state(gfx::kRsCullMode, gfx::kCullNone);
    // Eight triangles around an off-centre point; the ring is the rectangle
    // (3, 2)-(27, 21) with extra vertices on its sides.
    const float cx = 13.37f, cy = 9.81f;
    const float ring[][2] = {{3, 2},   {11.5f, 2},  {27, 2}, {27, 13.25f},
                             {27, 21}, {16.5f, 21}, {3, 21}, {3, 7.5f}};
    std::vector<V> tris;
    for (int i = 0; i < 8; ++i) {
        const auto* a = ring[i];
        const auto* b = ring[(i + 1) % 8];
        tris.push_back(at(cx, cy));
        tris.push_back(at(a[0], a[1]));
        tris.push_back(at(b[0], b[1]));
    }
    ASSERT_EQ(draw(tris), gfx::kOk);
    for (uint32_t y = 0; y < H; ++y)
        for (uint32_t x = 0; x < W; ++x)
            ASSERT_EQ(px(x, y), in_rect(x, y, 3, 2, 27, 21) ? kHalfWhite : 0) << x << "," << y;
}

TEST_F(DeviceTest, CullingFollowsTheScreenWinding) {
    dev->set_render_state(gfx::kRsLighting, 0);
    const V tl = at(4, 4), tr = at(12, 4), bl = at(4, 12);
    const std::vector<V> clockwise = {tl, tr, bl}, counter = {tl, bl, tr};

    struct Case {
        uint32_t cull;
        bool cw_drawn, ccw_drawn;
    } cases[] = {
        {gfx::kCullCcw, true, false}, {gfx::kCullCw, false, true}, {gfx::kCullNone, true, true}};
    for (const Case& c : cases) {
        dev->set_render_state(gfx::kRsCullMode, c.cull);
        fill(0);
        draw(clockwise);
        EXPECT_EQ(px(5, 5) != 0, c.cw_drawn) << "cull " << c.cull;
        fill(0);
        dev->clear(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
        draw(counter);
        EXPECT_EQ(px(5, 5) != 0, c.ccw_drawn) << "cull " << c.cull;
    }
}

// A perspective camera at the origin looking along +z: w = view z, near 1.
class PerspectiveTest : public DeviceTest {
protected:
    void SetUp() override {
        DeviceTest::SetUp();
        gfx::Mat4 p{};
        const float q = 100.0f / 99.0f;
        p.m[0][0] = 1;
        p.m[1][1] = 1;
        p.m[2][2] = q;
        p.m[2][3] = 1;
        p.m[3][2] = -q;  // near 1, far 100
        dev->set_transform(gfx::kTsProjection, &p);
        dev->set_render_state(gfx::kRsLighting, 0);
        dev->set_render_state(gfx::kRsCullMode, gfx::kCullNone);
    }
    static V world(float x, float y, float z, float u = 0, float v = 0) {
        return V{x, y, z, 0, 0, -1, u, v};
    }
    int lit_rows(uint32_t from, uint32_t to) {
        int n = 0;
        for (uint32_t y = from; y < to; ++y)
            for (uint32_t x = 0; x < W; ++x) n += px(x, y) != 0;
        return n;
    }
};

TEST_F(PerspectiveTest, NearPlaneClipsInsteadOfWrapping) {
    // A floor triangle below the eye reaching behind the camera: only its
    // part beyond the near plane shows, in the lower half of the screen.
    // Unclipped, the vertex behind the camera would project into the upper half.
    ASSERT_EQ(draw({world(-1, -0.5f, 2), world(1, -0.5f, 2), world(0, -0.5f, -2)}), gfx::kOk);
    EXPECT_EQ(lit_rows(0, H / 2), 0);
    EXPECT_GT(lit_rows(H * 5 / 8 + 1, H * 3 / 4 - 1), 0);
    EXPECT_EQ(lit_rows(H * 3 / 4 + 1, H), 0);  // y/w = -0.5 at z = 1 is the lowest part

    // Entirely behind the camera: nothing, for points too.
    fill(0);
    draw({world(-1, -1, -2), world(1, -1, -2), world(0, 1, -2)});
    draw({world(0, 0, -5), world(0, 0, 0.5f)},
         gfx::kPtPointList);  // behind, and before the near plane
    EXPECT_EQ(lit_rows(0, H), 0);
}

TEST_F(PerspectiveTest, TextureCoordinatesArePerspectiveCorrect) {
    gfx::Texture* t = make_texture(2, 1, {0xFFFF0000, 0xFF00FF00});
    dev->set_texture(0, t);
    t->release();
    // A wall receding to the right: left edge at depth 1, right edge at 3.
    // Its middle (u = 0.5) projects to screen x 16, not halfway (10.7).
    const V a = world(-1, -0.5f, 1, 0, 0), b = world(1, -0.5f, 3, 1, 0);
    const V c = world(-1, 0.5f, 1, 0, 1), d = world(1, 0.5f, 3, 1, 1);
    ASSERT_EQ(draw({a, b, c, b, d, c}), gfx::kOk);
    const uint32_t row = H / 2;
    EXPECT_EQ(px(2, row), kRed);
    EXPECT_EQ(px(13, row), kRed);
    EXPECT_EQ(px(15, row), kRed);
    EXPECT_EQ(px(16, row), kGreen);
    EXPECT_EQ(px(20, row), kGreen);
}

TEST_F(DeviceTest, TexturesWrap) {
    dev->set_render_state(gfx::kRsLighting, 0);
    gfx::Texture* t = make_texture(2, 1, {0xFFFF0000, 0xFF00FF00});
    dev->set_texture(0, t);
    t->release();
    // u from -1 to 1 over 16 pixels: red, green, red, green in quarters.
    const V tl = at(0, 0, 0.5f, -1, 0), tr = at(16, 0, 0.5f, 1, 0);
    const V bl = at(0, 4, 0.5f, -1, 1), br = at(16, 4, 0.5f, 1, 1);
    ASSERT_EQ(draw({tl, tr, bl, tr, br, bl}), gfx::kOk);
    const uint16_t expected[16] = {kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen,
                                   kRed, kRed, kRed, kRed, kGreen, kGreen, kGreen, kGreen};
    for (uint32_t x = 0; x < 16; ++x) EXPECT_EQ(px(x, 2), expected[x]) << x;

    // A width that is no power of two (the game's shot images are 16 x 24):
    // u from -1 to 1 over 24 pixels on three texels, four pixels each.
    gfx::Texture* t3 = make_texture(3, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF});
    dev->set_texture(0, t3);
    t3->release();
    const V a = at(0, 8, 0.5f, -1, 0), b = at(24, 8, 0.5f, 1, 0);
    const V c = at(0, 12, 0.5f, -1, 1), d = at(24, 12, 0.5f, 1, 1);
    ASSERT_EQ(draw({a, b, c, b, d, c}), gfx::kOk);
    const uint16_t cycle[3] = {kRed, kGreen, 0x001F};
    for (uint32_t x = 0; x < 24; ++x) EXPECT_EQ(px(x, 10), cycle[(x / 4) % 3]) << x;
}

// Texture coordinates are taken at the same integer pixel centres as the
// coverage: a quad from x 0.5 to 8.5 draws pixels 1..8, and pixel x samples u
// at (x - 0.5) / 8: texel k of four shows on pixels 2k + 1 and 2k + 2.
TEST_F(DeviceTest, TextureSamplesAtIntegerPixelCentres) {
    dev->set_render_state(gfx::kRsLighting, 0);
    constexpr uint16_t kBlue = 0x001F, kWhite = 0xFFFF;
    gfx::Texture* t = make_texture(4, 1, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    dev->set_texture(0, t);
    t->release();
    const V tl = at(0.5f, 0.5f, 0.5f, 0, 0), tr = at(8.5f, 0.5f, 0.5f, 1, 0);
    const V bl = at(0.5f, 4.5f, 0.5f, 0, 1), br = at(8.5f, 4.5f, 0.5f, 1, 1);
    ASSERT_EQ(draw({tl, tr, bl, tr, br, bl}), gfx::kOk);
    const uint16_t expected[10] = {0, kRed, kRed, kGreen, kGreen, kBlue, kBlue, kWhite, kWhite, 0};
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            EXPECT_EQ(px(x, y), (y >= 1 && y <= 4) ? expected[x] : 0) << x << "," << y;
}

// A pixel centre exactly on a texel boundary takes the texel beyond it, however
// many rows the walk has stepped down to get there. The case from the game: a
// player's shot 24 texels high, turned over, from y 0.734375 to 22.53125 (the
// corners as snapped), whose row 8 samples v = 2/3, texel 16 exactly.
TEST_F(DeviceTest, ACentreOnATexelBoundaryTakesTheTexelBeyond) {
    dev->set_render_state(gfx::kRsLighting, 0);
    std::vector<uint32_t> rows(24);
    for (uint32_t i = 0; i < 24; ++i) rows[i] = 0xFF000000u | (i * 10 + 8) << 16;
    gfx::Texture* t = make_texture(1, 24, rows);
    dev->set_texture(0, t);
    t->release();
    const float top = 0.734375f, bottom = 22.53125f;
    const V tl = at(0, top, 0.5f, 0, 1), tr = at(16, top, 0.5f, 1, 1);
    const V bl = at(0, bottom, 0.5f, 0, 0), br = at(16, bottom, 0.5f, 1, 0);
    ASSERT_EQ(draw({tl, tr, bl, tr, br, bl}), gfx::kOk);
    EXPECT_EQ(px(4, 8), gfx::pixel::pack_argb(rows[16]));
}

TEST_F(DeviceTest, DepthTestIsLessOrEqualAndTransparentTexelsWriteDepth) {
    dev->set_render_state(gfx::kRsLighting, 0);
    blend_on();
    gfx::Texture* clear_tex = make_texture(1, 1, {0x00000000});
    gfx::Texture* red = make_texture(1, 1, {0xFFFF0000});
    gfx::Texture* green = make_texture(1, 1, {0xFF00FF00});

    dev->set_texture(0, clear_tex);
    draw(quad(0, 0, 8, 8, 0.25f));  // invisible, but nearer
    dev->set_texture(0, red);
    draw(quad(0, 0, 16, 16, 0.5f));
    EXPECT_EQ(px(4, 4), 0);  // hidden behind the transparent quad
    EXPECT_EQ(px(12, 12), kRed);
    EXPECT_EQ(depth(4, 4), uint16_t(std::lround(0.25 * 65535)));
    EXPECT_EQ(depth(12, 12), uint16_t(std::lround(0.5 * 65535)));

    dev->set_texture(0, green);
    draw(quad(8, 8, 24, 24, 0.5f));  // the same depth passes
    EXPECT_EQ(px(12, 12), kGreen);
    dev->set_texture(0, red);
    draw(quad(8, 8, 24, 24, 0.75f));  // farther fails
    EXPECT_EQ(px(12, 12), kGreen);

    // With z disabled there is neither test nor write.
    dev->set_render_state(gfx::kRsZEnable, gfx::kZFalse);
    draw(quad(0, 0, 4, 4, 0.9f));
    EXPECT_EQ(px(1, 1), kRed);
    EXPECT_EQ(depth(1, 1), uint16_t(std::lround(0.25 * 65535)));

    dev->set_texture(0, nullptr);
    clear_tex->release();
    red->release();
    green->release();
}

TEST_F(DeviceTest, BlendingArithmeticInR5G6B5) {
    dev->set_texture_stage_state(0, gfx::kTssAlphaOp, gfx::kTopModulate);
    blend_on();
    struct Case {
        uint32_t src;  // texel, opaque
        float alpha;   // vertex alpha
        uint16_t dest, expected;
    } cases[] = {
        {0xFFFFFFFF, 0.5f, 0x0000, 0x8410},
        {0xFFFFFFFF, 0.5f, 0x8410, 0xC618},  // a second layer
        {0xFF000000, 0.25f, 0xFFFF, 0xBDF7},
        {0xFFC86432, 0.75f, 0x1234, 0x9AEA},  // alpha 0.75 -> 191
        {0xFFFF0000, 0.5f, 0x001F, 0x800F},
        {0xFFFF0000, 1.0f, 0x1234, 0xF800},
        {0xFFFF0000, 0.0f, 0x1234, 0x1234},
    };
    for (const Case& c : cases) {
        gfx::Texture* t = make_texture(1, 1, {c.src});
        dev->set_texture(0, t);
        t->release();
        white_material(c.alpha);
        fill(c.dest);
        dev->clear(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
        draw(quad(0, 0, 4, 4));
        EXPECT_EQ(px(1, 1), c.expected)
            << std::hex << c.src << " a " << c.alpha << " over " << c.dest;
    }
    // Blending off writes the colour as it is, whatever the alpha.
    dev->set_render_state(gfx::kRsAlphaBlendEnable, 0);
    fill(0x1234);
    draw(quad(0, 0, 4, 4));
    EXPECT_EQ(px(1, 1), 0xF800);
    dev->set_texture(0, nullptr);
}

// The particle look: opacity = texel alpha x material alpha once the alpha
// operation is modulate; before that the texel alpha alone.
TEST_F(DeviceTest, ParticleAlphaIsTextureTimesFade) {
    gfx::Texture* t = make_texture(2, 1, {0x00000000, 0xFFFFFFFF});  // keyed | white
    dev->set_texture(0, t);
    t->release();
    blend_on();
    white_material(0.5f);

    const uint16_t bg = 0x0000;
    fill(bg);
    draw(quad(0, 0, 8, 4));
    EXPECT_EQ(px(1, 1), bg);      // transparent texel
    EXPECT_EQ(px(6, 1), 0xFFFF);  // select texture alpha: the fade is ignored

    dev->set_texture_stage_state(0, gfx::kTssAlphaOp, gfx::kTopModulate);
    fill(bg);
    dev->clear(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
    draw(quad(0, 0, 8, 4));
    EXPECT_EQ(px(1, 1), bg);
    EXPECT_EQ(px(6, 1), kHalfWhite);

    white_material(0.0f);  // fade 0: drawn, invisible
    fill(bg);
    dev->clear(0, nullptr, gfx::kClearZBuffer, 0, 1.0f, 0);
    draw(quad(0, 0, 8, 4));
    EXPECT_EQ(px(6, 1), bg);
    dev->set_texture(0, nullptr);
}

TEST_F(DeviceTest, LightingGivesEmissivePlusAmbientColour) {
    gfx::Material m{};
    m.emissive = {1, 0, 0, 0};
    m.ambient = {0, 1, 0, 0};
    dev->set_material(&m);
    dev->set_render_state(gfx::kRsAmbient, 0xFF808080);  // half ambient light
    draw(quad(0, 0, 4, 4));
    EXPECT_EQ(px(1, 1), 0xF800 | (32 << 5));  // red + half green
    dev->set_render_state(gfx::kRsLighting, 0);
    draw(quad(0, 0, 4, 4));
    EXPECT_EQ(px(1, 1), 0xFFFF);  // lighting off: white
}

TEST_F(DeviceTest, PointsDrawThePixelNearestTheirPosition) {
    dev->set_render_state(gfx::kRsLighting, 0);
    // (3.9, 5.1) is nearest pixel (4, 5); (2.5, 6.5) lies half-way and goes to
    // (3, 7); (31.4, 23.4) is the last pixel; (31.6, 10) rounds to column 32,
    // past the right edge, and (32, 1) lies on it: neither is drawn.
    ASSERT_EQ(draw({at(3.9f, 5.1f, 0.5f), at(2.5f, 6.5f, 0.5f), at(31.4f, 23.4f, 0.5f),
                    at(31.6f, 10.0f, 0.5f), at(32.0f, 1.0f, 0.5f)},
                   gfx::kPtPointList),
              gfx::kOk);
    int lit = 0;
    for (uint32_t i = 0; i < W * H; ++i) lit += dev->back_buffer()->pixels()[i] != 0;
    EXPECT_EQ(lit, 3);
    EXPECT_EQ(px(4, 5), 0xFFFF);
    EXPECT_EQ(px(3, 7), 0xFFFF);
    EXPECT_EQ(px(31, 23), 0xFFFF);
    EXPECT_EQ(depth(4, 5), uint16_t(std::lround(0.5 * 65535)));

    // With z off: drawn behind a nearer depth, and the depth is kept.
    dev->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0, 0.0f, 0);
    dev->set_render_state(gfx::kRsZEnable, gfx::kZFalse);
    draw({at(7.4f, 7.4f, 0.5f)}, gfx::kPtPointList);
    EXPECT_EQ(px(7, 7), 0xFFFF);
    EXPECT_EQ(depth(7, 7), 0);
    dev->set_render_state(gfx::kRsZEnable, gfx::kZTrue);
    draw({at(9.4f, 9.4f, 0.5f)}, gfx::kPtPointList);
    EXPECT_EQ(px(9, 9), 0);
}

TEST_F(DeviceTest, BrokenGeometryDrawsNothingAndDoesNotCrash) {
    dev->set_render_state(gfx::kRsLighting, 0);
    const float inf = INFINITY, nan = NAN;
    std::vector<V> tris = {at(0, 0),
                           V{nan, 0, 0.5f, 0, 0, 0, 0, 0},
                           at(0, 8),
                           V{inf, inf, 0.5f, 0, 0, 0, 0, 0},
                           at(8, 0),
                           at(0, 8),
                           V{1e30f, -1e30f, 0.5f, 0, 0, 0, 0, 0},
                           at(8, 0),
                           at(0, 8)};
    EXPECT_EQ(draw(tris), gfx::kOk);
    gfx::Texture* t = make_texture(1, 1, {0xFFFFFFFF});
    dev->set_texture(0, t);
    t->release();
    // Huge texture coordinates.
    V a = at(0, 0, 0.5f, 1e30f, -1e30f), b = at(8, 0, 0.5f, nan, 0), c = at(0, 8, 0.5f, 0, inf);
    EXPECT_EQ(draw({a, b, c}), gfx::kOk);
    dev->set_texture(0, nullptr);
}

// A quad on the screen drawn as one call of two triangles (the device may draw
// it as one rectangle) and as two calls of one triangle each must leave the
// same colour and depth buffers, whichever way the device takes.
class QuadPairTest : public DeviceTest {
protected:
    struct Buffers {
        std::vector<uint16_t> color, depth;
        bool operator==(const Buffers&) const = default;
    };
    // Draws the six vertices both ways over the same background; returns how
    // many of the two ways' draws became rectangles.
    uint64_t compare(const std::vector<V>& six, uint32_t background, float background_z,
                     const char* what) {
        auto run = [&](bool as_pair) {
            dev->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, background, background_z,
                       0);
            dev->begin_scene();
            if (as_pair) {
                dev->draw_primitive_up(gfx::kPtTriangleList, 2, six.data(), sizeof(V));
            } else {
                dev->draw_primitive_up(gfx::kPtTriangleList, 1, six.data(), sizeof(V));
                dev->draw_primitive_up(gfx::kPtTriangleList, 1, six.data() + 3, sizeof(V));
            }
            dev->end_scene();
            const uint16_t* c = dev->back_buffer()->pixels();
            return Buffers{{c, c + W * H}, {dev->depth_buffer(), dev->depth_buffer() + W * H}};
        };
        const uint64_t before = dev->rectangle_quads();
        const Buffers pair = run(true);
        const uint64_t rectangles = dev->rectangle_quads() - before;
        const Buffers single = run(false);
        EXPECT_EQ(dev->rectangle_quads() - before, rectangles) << "single triangles stay triangles";
        EXPECT_TRUE(pair == single) << what;
        return rectangles;
    }
    // The corners in the orders the game and other callers send them: both
    // diagonals, clockwise and counter-clockwise.
    static std::vector<V> order(int which, const V& tl, const V& tr, const V& bl, const V& br) {
        switch (which) {
            case 0: return {tl, tr, bl, tr, br, bl};
            case 1: return {tl, tr, bl, br, bl, tr};
            case 2: return {tl, tr, br, tl, br, bl};
            default: return {tl, bl, tr, tr, bl, br};  // counter-clockwise
        }
    }
};

TEST_F(QuadPairTest, RandomScreenQuadsDrawTheSameAsTwoTriangles) {
    gfx::Texture* sprite = make_texture(4, 4,
                                        {0xFFFF0000, 0, 0xFF00FF00, 0xFF0000FF,  //
                                         0, 0xFFFFFFFF, 0xFF808080, 0,           //
                                         0xFF102030, 0xFFA0B0C0, 0, 0xFF00FFFF,  //
                                         0xFFFF00FF, 0, 0xFFFFFF00, 0xFF400000});
    gfx::Texture* soft = make_texture(2, 2, {0x80FF0000, 0x4000FF00, 0xC00000FF, 0x10FFFFFF});
    dev->set_render_state(gfx::kRsCullMode, gfx::kCullNone);
    std::mt19937 rng(1234);
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    // Corners on whole pixels, on pixel centres' halves and anywhere, so the
    // fill rule's ties are met on every side and on the diagonal.
    auto coordinate = [&](float a, float b) {
        const float c = uniform(a, b);
        switch (pick(3)) {
            case 0: return std::round(c);
            case 1: return std::round(c * 2) / 2;
            default: return c;
        }
    };
    uint64_t rectangles = 0;
    constexpr int kQuads = 600;
    for (int q = 0; q < kQuads; ++q) {
        // Texture set-ups: sprite blended or not, soft alpha, no texture.
        const int setup = pick(4);
        dev->set_texture(0, setup == 3 ? nullptr : setup == 2 ? soft : sprite);
        white_material(setup == 0 ? uniform(0, 1) : 1.0f);
        dev->set_render_state(gfx::kRsAlphaBlendEnable, setup != 1);
        dev->set_render_state(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
        dev->set_render_state(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
        dev->set_render_state(gfx::kRsZEnable, pick(5) != 0);

        // Partly off the screen too, inside the guard band.
        const float x0 = coordinate(-12, 36), y0 = coordinate(-10, 30);
        const float x1 = x0 + coordinate(0, 20), y1 = y0 + coordinate(0, 16);
        // Depth flat or sloped; texture coordinates stretched, mirrored or
        // wrapping, along either axis.
        const float z0 = uniform(0, 1), zx = pick(2) ? 0 : uniform(-0.02f, 0.02f),
                    zy = pick(2) ? 0 : uniform(-0.02f, 0.02f);
        auto z = [&](float x, float y) {
            return std::clamp(z0 + zx * (x - x0) + zy * (y - y0), 0.0f, 1.0f);
        };
        const float u0 = uniform(-2, 2), u1 = pick(4) ? u0 + uniform(-3, 3) : u0 + 1;
        const float v0 = uniform(-2, 2), v1 = pick(4) ? v0 + uniform(-3, 3) : v0 + 1;
        const bool swap = pick(5) == 0;
        auto corner = [&](float x, float y, float u, float v) {
            return swap ? at(x, y, z(x, y), v, u) : at(x, y, z(x, y), u, v);
        };
        const std::vector<V> six = order(pick(4), corner(x0, y0, u0, v0), corner(x1, y0, u1, v0),
                                         corner(x0, y1, u0, v1), corner(x1, y1, u1, v1));
        const std::string what = "quad " + std::to_string(q);
        rectangles += compare(six, 0xFF000000 | rng(), uniform(0.2f, 1.0f), what.c_str());
    }
    dev->set_texture(0, nullptr);
    sprite->release();
    soft->release();
    // Most of them go the short way; the rest fall back to two triangles.
    EXPECT_GT(rectangles, uint64_t(kQuads / 2));
}

// Pairs that are no rectangle on the screen, or whose halves are drawn
// differently, are drawn as two triangles (and still as before).
TEST_F(QuadPairTest, OtherPairsStayTwoTriangles) {
    white_material(0.5f);  // blended, so a pixel drawn twice shows
    blend_on();
    gfx::Texture* t = make_texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    dev->set_texture(0, t);
    t->release();
    struct Case {
        const char* what;
        std::vector<V> six;
        uint32_t cull;
    };
    const V tl = at(4, 3, 0.5f, 0, 0), tr = at(20, 3, 0.5f, 1, 0);
    const V bl = at(4, 15, 0.5f, 0, 1), br = at(20, 15, 0.5f, 1, 1);
    const Case cases[] = {
        {"a rectangle", order(0, tl, tr, bl, br), gfx::kCullCcw},  // the one that may
        {"sheared", order(0, tl, tr, at(6, 15, 0.5f, 0, 1), at(22, 15, 0.5f, 1, 1)), gfx::kCullCcw},
        {"sheared, other diagonal", order(2, tl, tr, at(6, 15, 0.5f, 0, 1), at(22, 15, 0.5f, 1, 1)),
         gfx::kCullCcw},
        {"beyond the guard band", order(0, at(-20, 3, 0.5f, 0, 0), tr, at(-20, 15, 0.5f, 0, 1), br),
         gfx::kCullCcw},
        {"one half culled", {tl, tr, bl, tr, bl, br}, gfx::kCullCcw},
        {"texture not affine over the quad", order(0, tl, tr, bl, at(20, 15, 0.5f, 2, 1)),
         gfx::kCullNone},
        {"depth not planar", order(0, tl, tr, bl, at(20, 15, 0.9f, 1, 1)), gfx::kCullNone},
        {"the same half twice", {tl, tr, bl, tl, tr, bl}, gfx::kCullCcw},
        {"halves of different diagonals", {tl, tr, bl, tl, br, bl}, gfx::kCullCcw},
        {"two triangles side by side", {tl, tr, bl, tr, at(36, 3, 0.5f, 0, 0), br}, gfx::kCullNone},
    };
    for (const Case& c : cases) {
        dev->set_render_state(gfx::kRsCullMode, c.cull);
        const uint64_t rectangles = compare(c.six, 0xFF000000, 1.0f, c.what);
        EXPECT_EQ(rectangles, &c == &cases[0] ? 1u : 0u) << c.what;
    }
}

// A perspective camera makes w differ over the quad: two triangles.
TEST_F(PerspectiveTest, QuadsWithPerspectiveStayTwoTriangles) {
    gfx::Texture* t = make_texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    dev->set_texture(0, t);
    t->release();
    const uint64_t before = dev->rectangle_quads();
    // Facing the camera (the same w everywhere): a rectangle.
    draw({world(-1, 1, 2, 0, 0), world(1, 1, 2, 1, 0), world(-1, -1, 2, 0, 1), world(1, 1, 2, 1, 0),
          world(1, -1, 2, 1, 1), world(-1, -1, 2, 0, 1)});
    EXPECT_EQ(dev->rectangle_quads() - before, 1u);
    // Receding to the right, yet a rectangle on the screen: its corners lie
    // on the rays through the corners of the first, its texture is perspective.
    draw({world(-1, 1, 2, 0, 0), world(2, 2, 4, 1, 0), world(-1, -1, 2, 0, 1), world(2, 2, 4, 1, 0),
          world(2, -2, 4, 1, 1), world(-1, -1, 2, 0, 1)});
    EXPECT_EQ(dev->rectangle_quads() - before, 1u);
}
