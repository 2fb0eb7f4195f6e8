// The head-up display: a grey panel across the bottom 50 rows, one textured
// icon per rocket at its left and the health bar in its middle.
#include "render/interface.h"

#include <cstdint>

#include "base/log.h"
#include "d3d/d3d_init.h"
#include "d3d/szene.h"
#include "d3d/zeichnen_2d.h"
#include "math/matrix.h"
#include "render/welt.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

// The icon being drawn: two triangles, rewritten for every icon.
Quad_Vertex raketen_icon[6];

// The bar grows by two pixels per point of health; beyond this it is long
// past the right edge of any surface anyway.
constexpr int64_t kMaxBalken = 1000000000;

// The icons, one per rocket held, through the scene with the world's camera.
void raketen_icons_zeichnen(gfx::Device* device) {
    device->set_fvf(gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfTex1);
    D3DMATRIX welt;
    Identity_Matrix(welt);
    device->set_transform(gfx::kTsWorld, &welt);
    device->set_render_state(gfx::kRsLighting, 0);
    device->set_render_state(gfx::kRsZEnable, gfx::kZTrue);
    device->set_render_state(gfx::kRsAlphaBlendEnable, 1);
    device->set_render_state(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
    device->set_render_state(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);

    device->begin_scene();
    device->set_texture(0, Texturen[4][1]);
    const gfx::Vec3 normale{0.0f, 0.0f, -1.0f};
    for (int k = 1; k <= raketen; ++k) {
        const float links = static_cast<float>(k) - 14.0f;
        const float rechts = static_cast<float>(k) - 13.6f;
        const Quad_Vertex p1 = Vertex_erzeugen({links, -0.1f, 9.25f}, normale, 0.0f, 1.0f);
        const Quad_Vertex p2 = Vertex_erzeugen({rechts, -0.1f, 9.25f}, normale, 1.0f, 1.0f);
        const Quad_Vertex p3 = Vertex_erzeugen({links, -0.1f, 10.1f}, normale, 0.0f, 0.0f);
        const Quad_Vertex p4 = Vertex_erzeugen({rechts, -0.1f, 10.1f}, normale, 1.0f, 0.0f);
        raketen_icon[0] = p1;
        raketen_icon[1] = p2;
        raketen_icon[2] = p3;
        raketen_icon[3] = p2;
        raketen_icon[4] = p4;
        raketen_icon[5] = p3;
        if (device->draw_primitive_up(gfx::kPtTriangleList, 2, raketen_icon, sizeof(Quad_Vertex)) !=
            gfx::kOk)
            log_printf("Fehler Interface-Raketen zeichnen\n");
    }
    device->end_scene();
}

}  // namespace

int Interface_zeichnen(gfx::Device* device) {
    M_R(0, 718, 1023, 767, 50, 50, 50, text_surface, 1);

    if (device != nullptr) raketen_icons_zeichnen(device);

    // Red up to 25, orange up to 50, yellow up to 75, green above.
    const int h = Objekte[0].health;
    int r = 255, g = 0, b = 0;
    if (h > 75) {
        r = 0;
        g = 255;
    } else if (h > 50) {
        g = 150;
    } else if (h > 25) {
        g = 75;
    }
    // Two pixels per point, counted in whole numbers: h / 200 * 400 in
    // floating point comes out a hair short of 2h for some h and loses the
    // last pixel when truncated.
    int64_t laenge = h > 0 ? int64_t{2} * h : 0;
    if (laenge > kMaxBalken) laenge = kMaxBalken;
    M_R(375, 730, 775, 750, 0, 0, 0, text_surface, 1);
    M_R(375, 730, 375 + static_cast<int>(laenge), 750, r, g, b, text_surface, 1);
    return 1;
}
