// The scene's starting state and the texture table.
#pragma once

#include "platform/gfx/gfx.h"

constexpr int kTexturZeilen = 9;
constexpr int kTexturSpalten = 5;
extern gfx::Texture* Texturen[kTexturZeilen][kTexturSpalten];

// The rows of the texture table, one per sprite; a row's columns hold its
// animation frames, the shots' row one image per kind of shot.
constexpr int kZeileSpieler = 0;
constexpr int kZeileHunter = 1;
constexpr int kZeileDrifter = 2;
constexpr int kZeileExplosion = 3;
constexpr int kZeileSchuesse = 4;
constexpr int kZeileBoss = 5;
constexpr int kZeileMedipack = 6;
constexpr int kZeileGunner = 7;
constexpr int kZeilePartikel = 8;
constexpr int kSpalteLaser = 0;   // in the shots' row
constexpr int kSpalteRakete = 1;  // in the shots' row; also the rocket icons of the display
constexpr int kDrifterBilder = 3;
constexpr int kExplosionBilder = 5;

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
