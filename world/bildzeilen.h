// Which picture an object shows: the rows and columns of the scene's texture
// table (d3d/szene.h), named here so that the objects and their behaviour can
// pick a picture without the drawing code.
#pragma once

constexpr int kTexturZeilen = 9;
constexpr int kTexturSpalten = 5;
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
