// The world passes: objects, shots and particles as textured quads under the
// camera above the playing field.
#include "render/welt.h"

#include "base/log.h"
#include "d3d/szene.h"
#include "math/matrix.h"
#include "sim/partikel.h"
#include "sim/schuesse.h"
#include "world/objekte.h"

// All zero until Quad_erzeugen fills it; before that the six corners coincide and
// Partikel_zeichnen shows nothing.
Quad_Vertex unit_quad[6];

namespace {

constexpr uint32_t kQuadFvf = gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfTex1;  // 0x112
constexpr D3DVECTOR kNormale{0.0f, 0.0f, -1.0f};

// The texture of a cell; a row or column outside the table has none.
gfx::Texture* textur(int zeile, int spalte) {
    // Objekte_zeichnen passes an object's own row and column, so they are checked before they
    // index the table; with null the quad is drawn untextured.
    if (zeile < 0 || zeile >= kTexturZeilen || spalte < 0 || spalte >= kTexturSpalten)
        return nullptr;
    return Texturen[zeile][spalte];
}

// Each pixel becomes source * alpha + screen * (1 - alpha): at alpha 0.25, a quarter of the quad
// and three quarters of what lies behind it.
void blending_an(gfx::Device* device) {
    device->set_render_state(gfx::kRsAlphaBlendEnable, 1);
    device->set_render_state(gfx::kRsSrcBlend, gfx::kBlendSrcAlpha);
    device->set_render_state(gfx::kRsDestBlend, gfx::kBlendInvSrcAlpha);
}

// Object and shot vertices are already in world coordinates. The reset is needed because
// Partikel_zeichnen leaves the last particle's matrix on the device.
void welt_identitaet(gfx::Device* device) {
    D3DMATRIX welt;
    Identity_Matrix(welt);
    device->set_transform(gfx::kTsWorld, &welt);
}

}  // namespace

Quad_Vertex Vertex_erzeugen(gfx::Vec3 position, gfx::Vec3 normal, float u, float v) {
    return Quad_Vertex{position.x, position.y, position.z, normal.x, normal.y, normal.z, u, v};
}

void Quad_fuellen(Quad_Vertex quad[6], float x0, float z0, float x1, float z1, float y,
                  float v_oben, Quad_Folge folge) {
    // v_oben 0 gives 1 here, the image upright; v_oben 1 gives 0, the image turned over.
    const float v_unten = 1.0f - v_oben;
    const Quad_Vertex tl = Vertex_erzeugen({x0, y, z0}, kNormale, 0, v_oben);
    const Quad_Vertex tr = Vertex_erzeugen({x1, y, z0}, kNormale, 1, v_oben);
    const Quad_Vertex bl = Vertex_erzeugen({x0, y, z1}, kNormale, 0, v_unten);
    const Quad_Vertex br = Vertex_erzeugen({x1, y, z1}, kNormale, 1, v_unten);
    quad[0] = tl;
    quad[1] = tr;
    quad[2] = bl;
    // Both orders split the quad along the TR-BL diagonal and differ only in the corner the second
    // triangle starts from, so the winding stays the same.
    if (folge == kObjektFolge) {
        quad[3] = br;
        quad[4] = bl;
        quad[5] = tr;
    } else {
        quad[3] = tr;
        quad[4] = br;
        quad[5] = bl;
    }
}

int Quad_erzeugen() {
    Quad_fuellen(unit_quad, -1, -1, 1, 1, 0, 0, kQuadFolge);
    return 1;
}

int Objekte_zeichnen(gfx::Device* device) {
    device->set_fvf(kQuadFvf);
    blending_an(device);

    welt_identitaet(device);
    D3DMATRIX sicht;
    Identity_Matrix(sicht);
    // The eye sits 25 units off the field on the negative y side with -z as up, so a smaller z
    // shows higher on screen. Schuesse_zeichnen and Partikel_zeichnen set no view of their own and
    // draw with the one left here, so this pass has to come before them.
    View_Matrix(sicht, D3DVECTOR{0, -25, 0}, D3DVECTOR{0, 0, 0}, D3DVECTOR{0, 0, -1});
    device->set_transform(gfx::kTsView, &sicht);

    gfx::Material material{};
    material.diffuse = {0, 0, 0, 1};
    material.ambient = {1, 1, 1, 1};
    // With lighting on, the white emissive part alone brings the colour to full, so textures show
    // unshaded.
    material.emissive = {1, 1, 1, 0};
    device->set_material(&material);

    device->begin_scene();
    Quad_Vertex quad[6];
    for (const Objekt& o : Objekte) {
        if (o.kind == kind_free || o.out_of_field != 0) continue;
        // pos is the top left corner here, not the centre: x 2 with size_x 3 spans 2 to 5.
        Quad_fuellen(quad, o.pos.x, o.pos.z, o.pos.x + o.size_x, o.pos.z + o.size_z, o.pos.y, 0,
                     kObjektFolge);
        device->set_texture(0, textur(o.tex_row, o.tex_col));
        if (device->draw_primitive_up(gfx::kPtTriangleList, 2, quad, sizeof(Quad_Vertex)) !=
            gfx::kOk)
            log_printf("Satz mit X: War wohl nix \n");
    }
    device->end_scene();
    device->set_render_state(gfx::kRsAlphaBlendEnable, 0);
    return 1;
}

int Schuesse_zeichnen(gfx::Device* device) {
    device->set_fvf(kQuadFvf);
    welt_identitaet(device);
    device->set_render_state(gfx::kRsLighting, 0);
    device->set_render_state(gfx::kRsZEnable, gfx::kZTrue);
    blending_an(device);

    device->begin_scene();
    Quad_Vertex quad[6];
    for (const Schuss_Knoten* k = shot_list; k != nullptr; k = k->next) {
        const Laserschuss& s = *k->schuss;
        device->set_texture(0,
                            Texturen[kZeileSchuesse][s.kind == 1 ? kSpalteRakete : kSpalteLaser]);

        // The player's shots fly up the screen: their image is turned over.
        const bool vom_spieler =
            s.owner >= 0 && s.owner < kObjektAnzahl && Objekte[s.owner].kind == player;
        // Unlike an object, a shot is centred on pos, 0.4 wide and 0.6 long: x 1 spans 0.8 to 1.2.
        Quad_fuellen(quad, s.pos.x - 0.2f, s.pos.z - 0.3f, s.pos.x + 0.2f, s.pos.z + 0.3f, s.pos.y,
                     vom_spieler ? 1.0f : 0.0f, kQuadFolge);
        device->draw_primitive_up(gfx::kPtTriangleList, 2, quad, sizeof(Quad_Vertex));
    }
    device->end_scene();
    return 1;
}

int Partikel_zeichnen(gfx::Device* device) {
    // The fade reaches the pixels through the material's alpha, which counts only with lighting
    // on, and Schuesse_zeichnen turns it off.
    device->set_render_state(gfx::kRsLighting, 1);
    device->set_render_state(gfx::kRsZEnable, gfx::kZTrue);
    device->begin_scene();
    device->set_fvf(kQuadFvf);
    blending_an(device);
    device->set_texture_stage_state(0, gfx::kTssAlphaOp, gfx::kTopModulate);

    for (const Partikel& p : Partikelfeld) {
        if (p.active != 1) continue;
        gfx::Material material{};
        material.diffuse = {0, 0, 0, p.fade};
        material.ambient = {1, 1, 1, p.fade};
        material.emissive = {1, 1, 1, 0};
        device->set_material(&material);

        // unit_quad scaled to the particle's size and moved to its place.
        D3DMATRIX skalierung, verschiebung, welt;
        Identity_Matrix(skalierung);
        skalierung.m[0][0] = p.scale.x;
        skalierung.m[1][1] = p.scale.y;
        skalierung.m[2][2] = p.scale.z;
        Identity_Matrix(verschiebung);
        verschiebung.m[3][0] = p.pos.x;
        verschiebung.m[3][1] = p.pos.y;
        verschiebung.m[3][2] = p.pos.z;
        // Scale first, then move. The other way round the position would be scaled too: at scale
        // 0.25 a particle at x 8 would land at x 2.
        Matrix_Mult(welt, skalierung, verschiebung);
        device->set_transform(gfx::kTsWorld, &welt);

        device->set_texture(0, Texturen[kZeilePartikel][0]);
        device->draw_primitive_up(gfx::kPtTriangleList, 2, unit_quad, sizeof(Quad_Vertex));
    }
    device->end_scene();
    device->set_render_state(gfx::kRsLighting, 1);
    return 1;
}
