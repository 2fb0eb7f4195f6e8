// With several drawing threads the device records clears and draw calls and
// draws them later, each band of rows by one thread: the picture, the depth
// buffer and the count of rectangles must come out as with one thread, and
// whatever looks at the buffers must see every call made before.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "platform/gfx/soft/device.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/support/scoped_env.h"

namespace {

using gfx_test::make_texture;
using gfx_test::V;

struct Picture {
    std::vector<uint16_t> color, depth;
    uint64_t rectangles;
    bool operator==(const Picture&) const = default;
};

// A scene with every kind of call the device draws: clears, quads that
// become rectangles (flat and sloped depth, blended, hidden, off the screen
// in part), triangles cut by the near plane and the guard band, points,
// and state changed between calls; drawn on an odd height so that the bands
// are of unequal size, with texture references dropped while calls that use
// them wait to be drawn.
Picture draw_scene(int threads) {
    testenv::Kept kept("STERNHATZ_THREADS");
    setenv("STERNHATZ_THREADS", std::to_string(threads).c_str(), 1);
    constexpr uint32_t W = 61, H = 97;
    gfx::SoftDevice* dev = nullptr;
    EXPECT_EQ(gfx::device_create(W, H, &dev), gfx::kOk);
    EXPECT_EQ(dev->drawing_threads(), threads);
    dev->set_fvf(0x112);
    dev->set_render_state(gfx::kRsCullMode, gfx::kCullNone);

    std::mt19937 rng(77);
    auto uniform = [&](float a, float b) {
        return std::uniform_real_distribution<float>(a, b)(rng);
    };
    auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    auto at = [&](float sx, float sy, float z, float u, float v) {
        return V{sx / W * 2 - 1, 1 - sy / H * 2, z, 0, 0, -1, u, v};
    };
    gfx::Material m{};
    m.ambient = {1, 1, 1, 1};
    m.emissive = {1, 1, 1, 0};
    dev->set_render_state(gfx::kRsAmbient, 0xFFFFFFFF);

    for (int frame = 0; frame < 3; ++frame) {
        dev->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000 | rng(),
                   uniform(0.3f, 1.0f), 0);
        dev->begin_scene();
        for (int call = 0; call < 400; ++call) {
            gfx::SoftTexture* texture =
                pick(3) == 0 ? make_texture(2, 2, {0xFFFF0000, 0, 0x80FFFFFF, 0xFF00FF00})
                             : make_texture(2, 2, {0xFF0000FF, 0xFFFFFF00, 0, 0xFF808080});
            dev->set_texture(0, pick(6) == 0 ? nullptr : texture);
            texture->release();  // the device holds it now, or nobody
            m.diffuse = {0, 0, 0, pick(4) == 0 ? 0.0f : uniform(0, 1)};
            dev->set_material(&m);
            dev->set_render_state(gfx::kRsAlphaBlendEnable, pick(3) != 0);
            dev->set_render_state(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
            dev->set_render_state(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
            dev->set_render_state(gfx::kRsZEnable, pick(5) != 0);
            dev->set_render_state(gfx::kRsCullMode, pick(8) == 0 ? gfx::kCullCw : gfx::kCullNone);

            const float x0 = std::round(uniform(-20, 70)), y0 = std::round(uniform(-30, 110));
            const float x1 = x0 + std::round(uniform(1, 40)), y1 = y0 + std::round(uniform(1, 50));
            const float z = uniform(0, 1), slope = pick(3) == 0 ? uniform(-0.01f, 0.01f) : 0.0f;
            std::vector<V> v;
            gfx::PrimitiveType type = gfx::kPtTriangleList;
            switch (pick(5)) {
                case 0: {  // points
                    type = gfx::kPtPointList;
                    for (int i = 0; i < 20; ++i)
                        v.push_back(at(uniform(-2, W + 2), uniform(-2, H + 2), z, 0, 0));
                    break;
                }
                case 1: {  // a triangle through the near plane
                    v = {at(x0, y0, -0.5f, 0, 0), at(x1, y0, 0.7f, 3, 0), at(x0, y1, 0.9f, 0, 2)};
                    break;
                }
                case 2: {  // a triangle far beyond the guard band
                    v = {at(x0, y0, z, 0, 0), at(x0 + 400, y0 + 30, z, 1, 0),
                         at(x0 - 5, y1 + 300, z, 0, 1)};
                    break;
                }
                default: {  // a quad, both triangles in one call, the game's order
                    auto corner = [&](float x, float y, float u, float vv) {
                        return at(x, y, std::clamp(z + slope * (y - y0), 0.0f, 1.0f), u, vv);
                    };
                    const V tl = corner(x0, y0, 0, 0), tr = corner(x1, y0, 1, 0);
                    const V bl = corner(x0, y1, 0, 1), br = corner(x1, y1, 1, 1);
                    v = {tl, tr, bl, tr, br, bl};
                    break;
                }
            }
            const uint32_t count =
                type == gfx::kPtPointList ? uint32_t(v.size()) : uint32_t(v.size() / 3);
            EXPECT_EQ(dev->draw_primitive_up(type, count, v.data(), sizeof(V)), gfx::kOk);
        }
        dev->end_scene();
        dev->set_texture(0, nullptr);  // the last texture too lives on in its calls
    }
    Picture p;
    const uint16_t* color = dev->back_buffer()->pixels();
    const uint16_t* depth = dev->depth_buffer();
    p.color.assign(color, color + W * H);
    p.depth.assign(depth, depth + W * H);
    p.rectangles = dev->rectangle_quads();
    dev->release();
    return p;
}

TEST(DrawingThreads, EveryNumberOfThreadsDrawsTheSamePicture) {
    const Picture one = draw_scene(1);
    EXPECT_GT(one.rectangles, 0u);
    for (int threads : {2, 3, 4}) EXPECT_TRUE(draw_scene(threads) == one) << threads << " threads";
}

TEST(DrawingThreads, ALockAndPresentSeeEveryCallMadeBefore) {
    testenv::Kept kept("STERNHATZ_THREADS");
    setenv("STERNHATZ_THREADS", "2", 1);
    gfx::SoftDevice* dev = nullptr;
    ASSERT_EQ(gfx::device_create(64, 64, &dev), gfx::kOk);
    dev->set_fvf(0x112);
    dev->set_render_state(gfx::kRsLighting, 0);  // opaque white
    gfx::Surface* back = nullptr;
    ASSERT_EQ(dev->get_back_buffer(0, 0, 0, &back), gfx::kOk);
    gfx::LockedRect lr{};
    for (int round = 0; round < 50; ++round) {
        // A cleared screen, then a white quad over all of it: a lock must
        // see the quad, not the clear nor the last round's writes.
        dev->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
        dev->begin_scene();
        const V tl{-1, 1, 0.5f, 0, 0, -1, 0, 0}, tr{1, 1, 0.5f, 0, 0, -1, 0, 0};
        const V bl{-1, -1, 0.5f, 0, 0, -1, 0, 0}, br{1, -1, 0.5f, 0, 0, -1, 0, 0};
        const V quad[6] = {tl, tr, bl, tr, br, bl};
        for (int i = 0; i < 60; ++i)  // enough for the threads to share them
            ASSERT_EQ(dev->draw_primitive_up(gfx::kPtTriangleList, 2, quad, sizeof(V)), gfx::kOk);
        dev->end_scene();
        ASSERT_EQ(back->lock_rect(&lr, nullptr, 0), gfx::kOk);
        const auto* pixels = static_cast<const uint16_t*>(lr.bits);
        for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(pixels[i], 0xFFFF) << "pixel " << i;
        // The lock's own writes come before whatever is drawn next.
        static_cast<uint16_t*>(lr.bits)[0] = 0x1234;
        back->unlock_rect();
        ASSERT_EQ(dev->back_buffer()->pixels()[0], 0x1234);
    }
    back->release();
    dev->release();
}

}  // namespace
