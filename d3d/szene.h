// The scene's starting state and the texture table.
#pragma once

#include "platform/gfx/gfx.h"
#include "world/bildzeilen.h"

extern gfx::Texture* Texturen[kTexturZeilen][kTexturSpalten];

// Projection, material, vertex format and the sixteen textures. 1 when every
// required texture is loaded.
int Szene_init(gfx::Device* device);
// The image file of the texture table's entry index, in load order; null
// past the last.
const char* Texturdatei_Name(int index);
// The loaded texture, or null.
gfx::Texture* Textur_laden(const char* file_name);
// Releases the back buffer, the device, the graphics object and every texture.
void D3D_Release();
