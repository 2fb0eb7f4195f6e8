/*
 * Evaluates sine, exponential and logarithm by reducing the argument to a small range and summing
 * a fixed number of series terms, and builds noise from integer hashing. Cosine goes through sine,
 * power through logarithm and exponential, and fbm stacks value_noise, which reads its lattice
 * values from hash2. Term counts and the order of operations are part of the result, so changing
 * them can shift the low bits of the output. Rng alone keeps state between calls.
 */
#include "tools/assetgen/dmath.h"

#include <cmath>

namespace assetgen {

double dfloor(double x) { return std::floor(x); }                 // exact in IEEE 754
double dsqrt(double x) { return x <= 0.0 ? 0.0 : std::sqrt(x); }  // exact
double dabs(double x) { return x < 0.0 ? -x : x; }
double clampd(double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
double clamp01(double x) { return clampd(x, 0.0, 1.0); }
double lerp(double a, double b, double t) { return a + (b - a) * t; }

double smoothstep(double e0, double e1, double x) {
    // The edges must differ. If e0 is above e1 the curve falls instead: edges 2 and 0 with x 0.5
    // give t 0.75 and a result of 0.84375.
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}

double dsin(double x) {
    // Reduce to [-pi, pi], then to [-pi/2, pi/2], then a Taylor series.
    double k = dfloor(x / (2.0 * kPi) + 0.5);
    double r = x - k * 2.0 * kPi;
    // Mirroring at a quarter turn keeps the sine and bounds r by pi/2, where terms up to r^19 are
    // enough.
    if (r > kPi / 2.0) r = kPi - r;
    if (r < -kPi / 2.0) r = -kPi - r;
    double r2 = r * r;
    double term = r;
    double sum = r;
    for (int n = 1; n <= 9; ++n) {
        term *= -r2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

double dcos(double x) { return dsin(x + kPi / 2.0); }

double dexp(double x) {
    if (x < -700.0) return 0.0;
    // Keeps the result finite, as a double overflows shortly above e^709.
    if (x > 700.0) x = 700.0;
    const double ln2 = 0.69314718055994530942;
    // Rounding k to the nearest integer keeps r within about 0.35 of zero.
    double k = dfloor(x / ln2 + 0.5);
    double r = x - k * ln2;
    double term = 1.0;
    double sum = 1.0;
    for (int n = 1; n <= 16; ++n) {
        term *= r / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(k));  // exact scaling by 2^k
}

double dlog(double x) {
    if (x <= 0.0) return -745.0;
    int e = 0;
    double m = std::frexp(x, &e);  // exact: x = m * 2^e, m in [0.5, 1)
    // Moves m to about 0.707 to 1.414 so that t stays small. For x = 8, frexp gives 0.5 and 4;
    // this makes them 1 and 3, and the result is 3 ln 2.
    if (m < 0.70710678118654752440) {
        m *= 2.0;
        e -= 1;
    }
    // log(m) = 2 atanh((m - 1) / (m + 1)).
    double t = (m - 1.0) / (m + 1.0);
    double t2 = t * t;
    double term = t;
    double sum = 0.0;
    for (int n = 1; n <= 41; n += 2) {
        sum += term / n;
        term *= t2;
    }
    return 2.0 * sum + e * 0.69314718055994530942;
}

double dpow(double a, double b) {
    if (a <= 0.0) return 0.0;
    return dexp(b * dlog(a));
}

uint32_t Rng::next() {
    // The state must not be zero, which these shifts would map to zero forever; the constructor
    // replaces a zero seed.
    uint32_t x = s_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s_ = x;
    return x;
}

// Uses the top 24 bits, so the largest value is 16777215/16777216, below 1.
double Rng::uni() { return (next() >> 8) * (1.0 / 16777216.0); }
double Rng::sym() { return uni() * 2.0 - 1.0; }

uint32_t hash2(int x, int y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B1u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA77u;
    h = (h << 13) | (h >> 19);
    h ^= static_cast<uint32_t>(y) * 0xC2B2AE3Du;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

double value_noise(double x, double y, uint32_t seed) {
    // Floor, not truncation, keeps cells even across zero: x = -0.25 falls in cell -1 with tx
    // 0.75.
    double fx = dfloor(x);
    double fy = dfloor(y);
    int ix = static_cast<int>(fx);
    int iy = static_cast<int>(fy);
    double tx = x - fx;
    double ty = y - fy;
    tx = tx * tx * (3.0 - 2.0 * tx);
    ty = ty * ty * (3.0 - 2.0 * ty);
    auto v = [&](int a, int b) { return (hash2(a, b, seed) >> 8) * (1.0 / 16777216.0); };
    double a = lerp(v(ix, iy), v(ix + 1, iy), tx);
    double b = lerp(v(ix, iy + 1), v(ix + 1, iy + 1), tx);
    return lerp(a, b, ty);
}

double fbm(double x, double y, int octaves, uint32_t seed) {
    double sum = 0.0;
    double amp = 0.5;
    double norm = 0.0;
    for (int i = 0; i < octaves; ++i) {
        // Each octave gets its own seed so that the layers do not repeat one pattern. Dividing by
        // the summed weights restores the range, which needs at least one octave.
        sum += amp * value_noise(x, y, seed + 101u * static_cast<uint32_t>(i));
        norm += amp;
        x *= 2.0;
        y *= 2.0;
        amp *= 0.5;
    }
    return sum / norm;
}

}  // namespace assetgen
