// Deterministic arithmetic for the content generator.
//
// The generator's output is committed and compared byte for byte, so nothing
// in it may depend on the C library's transcendental functions (whose last
// bit can differ between library versions) or on unseeded randomness. The
// functions here use only +, -, *, / and sqrt, which IEEE 754 defines
// exactly, and a fixed-seed xorshift generator.
#pragma once

#include <cstdint>

// No fused multiply-add: a contracted a * b + c rounds differently, and the
// output would depend on the target CPU (g++ contracts by default when -march
// allows FMA). Every source file of the generator includes this header
// before any arithmetic.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace assetgen {

constexpr double kPi = 3.14159265358979323846;

double dsin(double x);
double dcos(double x);
double dexp(double x);
// Natural logarithm for x > 0.
double dlog(double x);
// a^b for a > 0.
double dpow(double a, double b);
double dsqrt(double x);
double dfloor(double x);
double dabs(double x);
double clamp01(double x);
double clampd(double x, double lo, double hi);
double smoothstep(double e0, double e1, double x);
double lerp(double a, double b, double t);

// xorshift32 with a fixed seed: the generator's only source of randomness.
class Rng {
public:
    explicit Rng(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next();
    // Uniform in [0, 1).
    double uni();
    // Uniform in [-1, 1).
    double sym();

private:
    uint32_t s_;
};

// Integer hash for lattice noise.
uint32_t hash2(int x, int y, uint32_t seed);
// Smooth value noise in [0, 1], lattice spacing 1.
double value_noise(double x, double y, uint32_t seed);
// Sum of octaves of value noise, in [0, 1].
double fbm(double x, double y, int octaves, uint32_t seed);

}  // namespace assetgen
