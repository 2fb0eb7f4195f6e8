// The built-in proportional pixel font.
#pragma once

#include "platform/gfx/gfx.h"

// Writes text with its baseline at (x, y). 0 when the surface cannot be locked.
int M_T(int x, int y, int r, int g, int b, gfx::Surface* surface, const char* text);
