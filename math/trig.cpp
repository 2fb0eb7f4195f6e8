#include "math/trig.h"

#include <cstdint>
#include <cstring>

namespace trig {
namespace {

// pi/2 in two parts: the first has only 33 significant bits, so n times it
// is exact for the multiples of pi/2 the game's angles reach; the second is
// the rest.
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kPiOver2Hi = 1.57079632673412561417e+00;
constexpr double kPiOver2Lo = 6.07710050650619224932e-11;
constexpr double kPiOver4 = 7.85398163397448278999e-01;

// Minimax polynomials on [-pi/4, pi/4] for sin(x) - x and cos(x) - (1 - x^2/2).
constexpr double kS1 = -1.66666666666666324348e-01, kS2 = 8.33333333332248946124e-03,
                 kS3 = -1.98412698298579493134e-04, kS4 = 2.75573137070700676789e-06,
                 kS5 = -2.50507602534068634195e-08, kS6 = 1.58969099521155010221e-10;
constexpr double kC1 = 4.16666666666666019037e-02, kC2 = -1.38888888888741095749e-03,
                 kC3 = 2.48015872894767294178e-05, kC4 = -2.75573143513906633035e-07,
                 kC5 = 2.08757232129817482790e-09, kC6 = -1.13596475577881948265e-11;

// sin and cos of x + y for |x + y| <= pi/4, y the tail of a reduced angle.
double sin_near_zero(double x, double y) {
    const double z = x * x;
    const double v = z * x;
    const double r = kS2 + z * (kS3 + z * (kS4 + z * (kS5 + z * kS6)));
    return x - ((z * (0.5 * y - v * r) - y) - v * kS1);
}

double cos_near_zero(double x, double y) {
    const double z = x * x;
    const double r = z * (kC1 + z * (kC2 + z * (kC3 + z * (kC4 + z * (kC5 + z * kC6)))));
    const double hz = 0.5 * z;
    const double w = 1.0 - hz;
    return w + (((1.0 - w) - hz) + (z * r - x * y));
}

bool tiny(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return ((bits >> 52) & 0x7FF) < 0x3FF - 27;  // |x| < 2^-27: sin x = x, cos x = 1
}

// x = n * pi/2 + (hi + lo) with |hi + lo| <= pi/4 (a little more at the
// rounding edges); returns n modulo 4. Good to about 85 bits for the angles
// of a game (far below 2^20 radians); anything larger still gives the same
// answer on every build.
int reduce(double x, double* hi, double* lo) {
    const double t = x * kTwoOverPi;
    const double n = double(int64_t(t < 0 ? t - 0.5 : t + 0.5));
    const double r = x - n * kPiOver2Hi;
    const double w = n * kPiOver2Lo;
    *hi = r - w;
    *lo = (r - *hi) - w;
    return int(int64_t(n) & 3);
}

}  // namespace

double sin(double x) {
    if (x != x || x - x != 0.0) return x - x;  // NaN and the infinities give NaN
    if (tiny(x)) return x;
    if (x >= -kPiOver4 && x <= kPiOver4) return sin_near_zero(x, 0.0);
    double hi, lo;
    switch (reduce(x, &hi, &lo)) {
        case 0: return sin_near_zero(hi, lo);
        case 1: return cos_near_zero(hi, lo);
        case 2: return -sin_near_zero(hi, lo);
        default: return -cos_near_zero(hi, lo);
    }
}

double cos(double x) {
    if (x != x || x - x != 0.0) return x - x;
    if (tiny(x)) return 1.0;
    if (x >= -kPiOver4 && x <= kPiOver4) return cos_near_zero(x, 0.0);
    double hi, lo;
    switch (reduce(x, &hi, &lo)) {
        case 0: return cos_near_zero(hi, lo);
        case 1: return -sin_near_zero(hi, lo);
        case 2: return -cos_near_zero(hi, lo);
        default: return sin_near_zero(hi, lo);
    }
}

}  // namespace trig
