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
// A new offscreen surface in the display's format from a 24-bit BMP file;
// *out is set once the surface exists and is the caller's from then on, also
// when a later step fails. Beyond reading a classic 40-byte header and its
// rows from byte 54, it:
// - reads the pixels from the header's own offset (larger V4 and V5 headers,
//   as editors write them, push them on), falling back to byte 54 when the
//   offset lies inside the headers or past the end of the file;
// - loads pictures stored top row first (a negative height);
// - refuses a header of no Windows kind (OS/2) with
//   "2D Fehler: BMP-Kopf mit %u Bytes unbekannt\n";
// - refuses a negative size or a side above 16384 pixels before anything is
//   allocated, with "2D Fehler: BMP-Groesse %d x %d\n";
// - reads the rows whatever image size the header claims, and returns 0
//   without a line when the file ends before its last row (the missing
//   bytes read as zero), as for any data that cannot be read.
int BMP_Surface_laden(const char* file_name, gfx::Surface** out);
