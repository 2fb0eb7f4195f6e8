// A small device and helpers for drawing in screen coordinates.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/gfx/faults.h"
#include "platform/gfx/soft/device.h"

namespace gfx_test {

struct V {  // the game's 32-byte vertex layout
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(V) == 32);

inline gfx::Mat4 identity() {
    gfx::Mat4 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = 1.0f;
    return m;
}

inline uint16_t rgb565(unsigned r5, unsigned g6, unsigned b5) {
    return uint16_t((r5 << 11) | (g6 << 5) | b5);
}

class DeviceTest : public ::testing::Test {
protected:
    static constexpr uint32_t W = 32, H = 24;

    void SetUp() override {
        gfx::faults() = gfx::Faults{};
        ASSERT_EQ(gfx::device_create(W, H, &dev), gfx::kOk);
        dev->set_fvf(0x112);
        dev->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 1.0f, 0);
    }
    void TearDown() override {
        if (dev) dev->release();
        gfx::faults() = gfx::Faults{};
    }

    // A vertex at screen position (sx, sy) with depth z (0..1) under the
    // identity transforms.
    static V at(float sx, float sy, float z = 0.5f, float u = 0, float v = 0) {
        return V{sx / W * 2 - 1, 1 - sy / H * 2, z, 0, 0, -1, u, v};
    }

    // An axis-aligned quad, clockwise on screen: TL, TR, BL, TR, BR, BL.
    static std::vector<V> quad(float x0, float y0, float x1, float y1, float z = 0.5f) {
        const V tl = at(x0, y0, z, 0, 0), tr = at(x1, y0, z, 1, 0);
        const V bl = at(x0, y1, z, 0, 1), br = at(x1, y1, z, 1, 1);
        return {tl, tr, bl, tr, br, bl};
    }

    gfx::Result draw(const std::vector<V>& v, gfx::PrimitiveType type = gfx::kPtTriangleList) {
        dev->begin_scene();
        const uint32_t n =
            type == gfx::kPtTriangleList ? uint32_t(v.size() / 3) : uint32_t(v.size());
        const gfx::Result r = dev->draw_primitive_up(type, n, v.data(), sizeof(V));
        dev->end_scene();
        return r;
    }

    // Lighting on with a material that gives white at the given alpha.
    void white_material(float alpha) {
        gfx::Material m{};
        m.ambient = {1, 1, 1, alpha};
        m.emissive = {1, 1, 1, 0};
        m.diffuse = {0, 0, 0, alpha};
        dev->set_material(&m);
        dev->set_render_state(gfx::kRsAmbient, 0xFFFFFFFF);
        dev->set_render_state(gfx::kRsLighting, 1);
    }

    void blend_on() {
        dev->set_render_state(gfx::kRsAlphaBlendEnable, 1);
        dev->set_render_state(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
        dev->set_render_state(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
    }

    uint16_t px(uint32_t x, uint32_t y) const { return dev->back_buffer()->pixels()[y * W + x]; }
    uint16_t depth(uint32_t x, uint32_t y) const { return dev->depth_buffer()[y * W + x]; }
    void fill(uint16_t value) {
        for (uint32_t i = 0; i < W * H; ++i) dev->back_buffer()->pixels()[i] = value;
    }

    gfx::SoftDevice* dev = nullptr;
};

// A texture filled in code, released by the holder.
inline gfx::SoftTexture* make_texture(uint32_t w, uint32_t h, std::vector<uint32_t> argb) {
    auto* t = gfx::SoftTexture::create(w, h);
    for (uint32_t i = 0; i < w * h; ++i) t->argb()[i] = argb[i];
    t->finish();
    return t;
}

}  // namespace gfx_test
