// Drawing straight into a locked 16-bit surface: points, rectangles, lines,
// and a surface made from a 24-bit BMP file.
#pragma once

#include <cstdint>

#include "platform/gfx/gfx.h"

// The 16-bit word the 2D routines write for a colour:
// (red mod 32) * 2048 + (green mod 64) * 64 + (blue mod 32), carry lost.
uint16_t Farbwort(int r, int g, int b);

int M_P(int x, int y, int r, int g, int b, gfx::Surface* surface);
int M_R(int x1, int y1, int x2, int y2, int r, int g, int b, gfx::Surface* surface, int filled);
int M_L(int x1, int y1, int x2, int y2, int r, int g, int b, gfx::Surface* surface);
int BMP_Surface_laden(const char* file_name, gfx::Surface** out);
