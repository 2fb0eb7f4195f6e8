// libFuzzer target: any bytes as an image file for Textur_laden, the colour-
// keyed texture loader of the scene. Whatever the file says, the loader must
// refuse it or make a whole texture: every texel readable, and the texture
// drawable on a quad, magnified and minified, with and without blending.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/log.h"
#include "d3d/d3d_init.h"
#include "d3d/szene.h"
#include "fuzz/fuzz_hilfen.h"
#include "platform/gfx/soft/device.h"
#include "render/welt.h"

namespace {

volatile uint32_t senke;  // keeps the texel reads

void einrichten() {
    fuzzhilfe::kleines_device();
    Quad_erzeugen();
    d3d_device->set_fvf(0x112);  // position, normal, one texture coordinate
    d3d_device->set_render_state(gfx::kRsLighting, 0);
}

// The unit quad (in the x-z plane) turned to face the screen and scaled by
// s: larger than the target, or a few pixels small.
void zeichnen(gfx::Texture* textur, float s, bool blend) {
    gfx::Mat4 welt{};
    welt.m[0][0] = s;     // x stays x
    welt.m[2][1] = s;     // z becomes y
    welt.m[1][2] = 1.0f;  // y (0) becomes depth,
    welt.m[3][2] = 0.5f;  // halfway into the depth range
    welt.m[3][3] = 1.0f;
    d3d_device->set_transform(gfx::kTsWorld, &welt);
    d3d_device->set_render_state(gfx::kRsAlphaBlendEnable, blend ? 1 : 0);
    d3d_device->set_texture(0, textur);
    d3d_device->begin_scene();
    d3d_device->draw_primitive_up(gfx::kPtTriangleList, 2, unit_quad, sizeof(Quad_Vertex));
    d3d_device->end_scene();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* daten, size_t groesse) {
    static const bool bereit = (einrichten(), true);
    (void)bereit;

    const std::string& datei_pfad = fuzzhilfe::datei("texture");
    if (!fuzzhilfe::schreiben(datei_pfad, daten, groesse)) return 0;

    gfx::Texture* textur = Textur_laden(datei_pfad.c_str());
    if (textur == nullptr) return 0;
    const gfx::SoftTexture* texel_quelle = gfx::soft(textur);
    if (texel_quelle->width() == 0 || texel_quelle->height() == 0) std::abort();
    uint32_t summe = 0;
    const size_t texel = size_t(texel_quelle->width()) * texel_quelle->height();
    for (size_t i = 0; i < texel; ++i) summe += texel_quelle->argb()[i] ^ texel_quelle->rgb565()[i];
    senke = summe;
    for (float s : {4.0f, 0.05f})
        for (bool blend : {false, true}) zeichnen(textur, s, blend);
    d3d_device->set_texture(0, nullptr);
    textur->release();
    return 0;
}
