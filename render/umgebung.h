// The star field behind everything.
#pragma once

#include "render/welt.h"

constexpr int kSternAnzahl = 100;
extern Quad_Vertex Sterne[kSternAnzahl];

void Umgbng_init();
void Umgbng_zeichnen();
void Sterne_init();
void Sterne_zeichnen();
