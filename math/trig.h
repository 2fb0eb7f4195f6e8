// Sine and cosine of a double computed the same way on every build. The C
// libraries differ here (MinGW's use the x87 unit's fsin and fcos, whose
// argument reduction and rounding are not glibc's), and the game's matrices
// must come out alike everywhere so that replays and pictures match. The
// results are within one unit in the last place of the exact value, so after
// rounding to float they equal glibc's.
#pragma once

namespace trig {

double sin(double x);
double cos(double x);

}  // namespace trig
