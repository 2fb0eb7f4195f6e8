// Drawing the playing field: objects, shots and particles as textured quads.
#pragma once

#include "platform/gfx/gfx.h"

// The one vertex format of the game (fvf 0x112), 32 bytes.
struct Quad_Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};
static_assert(sizeof(Quad_Vertex) == 32);

extern Quad_Vertex unit_quad[6];

Quad_Vertex Vertex_erzeugen(gfx::Vec3 position, gfx::Vec3 normal, float u, float v);

// The order in which a quad's corners are sent, named by where they show on
// screen (TL: smallest x and z). Both wind clockwise on screen.
enum Quad_Folge {
    kObjektFolge,  // TL, TR, BL, BR, BL, TR: object quads
    kQuadFolge,    // TL, TR, BL, TR, BR, BL: shots, the unit quad, rocket icons
};

// Fills the six vertices of a quad in the plane y with corners x0..x1 across
// and z0..z1 down the screen, normal (0, 0, -1); u runs from 0 at the left to
// 1 at the right, v from v_oben at the top to 1 - v_oben at the bottom.
void Quad_fuellen(Quad_Vertex quad[6], float x0, float z0, float x1, float z1, float y,
                  float v_oben, Quad_Folge folge);
int Quad_erzeugen();
int Objekte_zeichnen(gfx::Device* device);
int Schuesse_zeichnen(gfx::Device* device);
int Partikel_zeichnen(gfx::Device* device);
