// The star field: its scattering, drift, wrap and drawing.
#include "render/umgebung.h"

#include "base/frame_state.h"
#include "math/matrix.h"
#include "math/rand.h"
#include "render_fixture.h"

using namespace render_test;

namespace {

// The game's generator, written out again for the expected values.
struct Lcg {
    uint32_t state = 1;
    int next() {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    }
};

class StarTest : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        speed_factor = 0.0f;
        for (Quad_Vertex& s : Sterne) s = Quad_Vertex{1000, 0, 0, 0, 0, 0, 0, 0};  // off screen
    }
    void TearDown() override {
        speed_factor = 1.0f;
        rng::reset();
        SceneTest::TearDown();
    }
    int lit() const {
        int n = 0;
        for (uint32_t i = 0; i < W * H; ++i)
            n += gfx::soft(d3d_device)->back_buffer()->pixels()[i] != 0;
        return n;
    }
};

}  // namespace

TEST_F(StarTest, InitScattersFromTheFirst400Draws) {
    rng::reset();
    Umgbng_init();
    Lcg lcg;
    for (int i = 0; i < kSternAnzahl; ++i) {
        lcg.next();
        const float x = float(80 - lcg.next() % 160);
        const float y = float(80 - lcg.next() % 160);
        const float z = float(80 - lcg.next() % 160);
        ASSERT_EQ(Sterne[i].x, x) << i;
        ASSERT_EQ(Sterne[i].y, y) << i;
        ASSERT_EQ(Sterne[i].z, z) << i;
        EXPECT_EQ(Sterne[i].u, 0.0f);
        EXPECT_EQ(Sterne[i].v, 0.0f);
        EXPECT_GE(x, -79.0f);
        EXPECT_LE(x, 80.0f);
    }
    EXPECT_EQ(rng::state(), lcg.state);
    EXPECT_EQ(log.text(), "Umgbng_init: successful \n");
}

TEST_F(StarTest, StarsDriftAndWrapOnlyAbove30) {
    rng::reset();
    Sterne[0].z = 30.0f;  // stays
    Sterne[1].z = 30.5f;  // wraps
    Sterne[2].z = 80.0f;  // scattered that far down: wraps in the first frame
    Umgbng_zeichnen();
    EXPECT_EQ(Sterne[0].z, 30.0f);
    EXPECT_EQ(Sterne[0].x, 1000.0f);
    Lcg lcg;
    for (int i : {1, 2}) {
        const int r1 = lcg.next(), r2 = lcg.next();
        EXPECT_EQ(Sterne[i].x, float(60 - r1 % 120)) << i;
        EXPECT_EQ(Sterne[i].y, float(80 - r2 % 160)) << i;
        EXPECT_EQ(Sterne[i].z, -40.0f) << i;
    }
    EXPECT_EQ(rng::state(), lcg.state);  // nothing else drawn

    speed_factor = 2.0f;
    Umgbng_zeichnen();
    EXPECT_EQ(Sterne[0].z, -40.0f);  // 30.4: past the limit

    EXPECT_FLOAT_EQ(Sterne[5].z, 0.4f);
    EXPECT_FLOAT_EQ(Sterne[1].z, -39.6f);
}

TEST_F(StarTest, StarsAreWhitePixelsWithoutDepthTest) {
    ASSERT_EQ(szene(), 1);
    D3DMATRIX view;
    View_Matrix(view, {0, -25, 0}, {0, 0, 0}, {0, 0, -1});
    d3d_device->set_transform(gfx::kTsView, &view);
    // A depth buffer that would hide anything tested against it.
    d3d_device->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF000000, 0.0f, 0);
    d3d_device->set_render_state(gfx::kRsAlphaBlendEnable, 1);  // as the frame leaves it

    Sterne[0] = Quad_Vertex{0, 0, 0, 0, 0, 0, 0, 0};
    Sterne[1] = Quad_Vertex{5, 0, 5, 0, 0, 0, 0, 0};
    Sterne[2] = Quad_Vertex{0, -24, 0, 0, 0, 0, 0, 0};     // on the near plane: unseen
    Sterne[3] = Quad_Vertex{0, -30, 2, 0, 0, 0, 0, 0};     // behind the camera
    Sterne[4] = Quad_Vertex{-20, 60, -20, 0, 0, 0, 0, 0};  // far: screen x 512 - 20*1.774/85*512
    Umgbng_zeichnen();

    EXPECT_EQ(px(512, 384), 0xFFFF);
    // Each star lights the pixel nearest its position.
    EXPECT_EQ(px(694, 566), 0xFFFF);  // (5, 5) -> 693.65, 565.65
    EXPECT_EQ(px(298, 170), 0xFFFF);  // (-20, -20) at depth 85 -> 298.3, 170.3
    EXPECT_EQ(lit(), 3);
    EXPECT_EQ(gfx::soft(d3d_device)->depth_buffer()[384 * W + 512], 0);  // no depth written

    const auto& st = gfx::soft(d3d_device)->state();
    EXPECT_EQ(st.z_enable, gfx::kZTrue);
    EXPECT_EQ(st.lighting, 1u);
    EXPECT_FALSE(gfx::soft(d3d_device)->in_scene());
}
