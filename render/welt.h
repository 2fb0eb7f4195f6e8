// Drawing the playing field: objects, shots and particles as textured quads.
#pragma once

#include "platform/gfx/device.h"

// The one vertex format of the game (fvf 0x112), 32 bytes.
struct Quad_Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(Quad_Vertex) == 32);

extern Quad_Vertex unit_quad[6];

Quad_Vertex Vertex_erzeugen(gfx::Vec3 position, gfx::Vec3 normal, float u, float v);
int Quad_erzeugen();
int Objekte_zeichnen(gfx::Device* device);
int Schuesse_zeichnen(gfx::Device* device);
int Partikel_zeichnen(gfx::Device* device);
