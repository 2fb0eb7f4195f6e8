// The star field: 100 points drifting down the screen behind everything.
#include "render/umgebung.h"

#include "base/frame_state.h"
#include "base/log.h"
#include "d3d/d3d_init.h"
#include "math/matrix.h"
#include "math/rand.h"

Quad_Vertex Sterne[kSternAnzahl];

void Sterne_init() {
    for (Quad_Vertex& stern : Sterne) {
        rng::rand();  // drawn and not used
        // For a non-negative draw r, 80 - r % 160 lies between -79 and 80: r = 0 gives 80, r = 159
        // gives -79.
        stern.x = float(80 - rng::rand() % 160);
        stern.y = float(80 - rng::rand() % 160);
        stern.z = float(80 - rng::rand() % 160);
        stern.u = 0.0f;
        stern.v = 0.0f;
    }
}

void Umgbng_init() {
    Sterne_init();
    log_printf("Umgbng_init: successful \n");
}

void Sterne_zeichnen() {
    gfx::Device* device = d3d_device;
    if (device != nullptr) device->set_fvf(gfx::kFvfXyz | gfx::kFvfNormal | gfx::kFvfTex1);
    for (Quad_Vertex& stern : Sterne) {
        stern.z = stern.z + 0.2f * speed_factor;
        // From -40 to past 30 a star covers 70 units, about 350 calls at speed_factor 1. It comes
        // back with x between -59 and 60, a narrower band than Sterne_init uses.
        if (stern.z > 30.0f) {
            const int r1 = rng::rand();
            const int r2 = rng::rand();
            stern.x = float(60 - r1 % 120);
            stern.y = float(80 - r2 % 160);
            stern.z = -40.0f;
        }
    }
    // The device is checked only after the stars have moved, so the random sequence advances the
    // same way with or without one.
    if (device != nullptr)
        device->draw_primitive_up(gfx::kPtPointList, kSternAnzahl, Sterne, sizeof(Quad_Vertex));
}

void Umgbng_zeichnen() {
    gfx::Device* device = d3d_device;
    if (device == nullptr) {  // nothing to draw with; the stars still drift
        Sterne_zeichnen();
        return;
    }
    D3DMATRIX welt;
    Identity_Matrix(welt);
    device->set_transform(gfx::kTsWorld, &welt);
    device->set_render_state(gfx::kRsLighting, 0);
    device->set_render_state(gfx::kRsZEnable, gfx::kZFalse);
    device->begin_scene();
    device->set_texture(0, nullptr);
    Sterne_zeichnen();
    device->end_scene();
    // Objekte_zeichnen sets neither depth testing nor lighting itself, so both go back on here for
    // the passes that follow.
    device->set_render_state(gfx::kRsZEnable, gfx::kZTrue);
    device->set_render_state(gfx::kRsLighting, 1);
}
