// The head-up display: a grey panel across the bottom 50 rows, one textured
// icon per rocket at its left and the health bar in its middle.
#include "render/interface.h"

#include <cstdint>
#include <initializer_list>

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

// True when all four corners of an icon lie in front of the camera and at or
// beyond the right edge of the screen (x / w >= 1 after the projection):
// then no pixel of it can be drawn.
bool rechts_draussen(const D3DMATRIX& m, float links, float rechts) {
    for (const float x : {links, rechts})
        for (const float z : {9.25f, 10.1f}) {
            const float y = -0.1f;
            const float cx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
            const float cw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
            if (!(cw > 0.0f) || cx < cw) return false;
        }
    return true;
}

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

    // The icons run to the right, one per rocket; those past the right edge
    // of the screen cannot be seen, so the row ends at the first of them
    // (however many rockets the level gave).
    D3DMATRIX sicht, projektion, welt_bis_schirm;
    device->get_transform(gfx::kTsView, &sicht);
    device->get_transform(gfx::kTsProjection, &projektion);
    Matrix_Mult(welt_bis_schirm, sicht, projektion);

    device->begin_scene();
    device->set_texture(0, Texturen[kZeileSchuesse][kSpalteRakete]);
    for (int k = 1; k <= raketen; ++k) {
        const float links = static_cast<float>(k) - 14.0f;
        const float rechts = static_cast<float>(k) - 13.6f;
        if (rechts_draussen(welt_bis_schirm, links, rechts)) break;
        // P1, P2, P3, P2, P4, P3 with the image upside down (v 1 at the top).
        Quad_fuellen(raketen_icon, links, 9.25f, rechts, 10.1f, -0.1f, 1.0f, kQuadFolge);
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
