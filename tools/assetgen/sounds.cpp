#include "tools/assetgen/sounds.h"

#include "tools/assetgen/dmath.h"

namespace assetgen {

namespace {

constexpr int kRate = 22050;

// Fade-in and fade-out of `in` and `out` seconds (raised cosine), so that the
// first and last samples are exactly zero and nothing clicks.
void fade_edges(std::vector<double>& x, double in, double out) {
    int n = static_cast<int>(x.size());
    int a = static_cast<int>(in * kRate), b = static_cast<int>(out * kRate);
    for (int i = 0; i < a && i < n; ++i) x[i] *= 0.5 - 0.5 * dcos(kPi * i / a);
    for (int i = 0; i < b && i < n; ++i) x[n - 1 - i] *= 0.5 - 0.5 * dcos(kPi * i / b);
    if (n > 0) x[0] = x[n - 1] = 0.0;
}

// Scale to the given peak (fraction of full scale) and round to 16 bits.
std::vector<int16_t> quantise(const std::vector<double>& x, double peak) {
    double m = 0.0;
    for (double v : x) m = dabs(v) > m ? dabs(v) : m;
    double k = m > 0 ? peak * 32767.0 / m : 0.0;
    std::vector<int16_t> out;
    out.reserve(x.size());
    for (double v : x) {
        double s = dfloor(v * k + 0.5);
        s = clampd(s, -32767.0, 32767.0);
        out.push_back(static_cast<int16_t>(s));
    }
    return out;
}

// One-pole low-pass.
struct LowPass {
    double y = 0.0;
    double step(double x, double cutoff) {
        double a = 1.0 - dexp(-2.0 * kPi * cutoff / kRate);
        y += a * (x - y);
        return y;
    }
};

// Chamberlin state-variable filter; returns the band-pass output.
struct BandPass {
    double low = 0.0, band = 0.0;
    double step(double x, double centre, double q) {
        double f = 2.0 * dsin(kPi * centre / kRate);
        double high = x - low - q * band;
        band += f * high;
        low += f * band;
        return band;
    }
};

}  // namespace

// Laser: a bright downward chirp with a fifth above it, 0.16 s, well inside
// the 0.24 s between two shots.
Sound make_laser_sound() {
    const double dur = 0.16;
    int n = static_cast<int>(dur * kRate);
    std::vector<double> x(n);
    double ph1 = 0, ph2 = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double f = 320.0 + 1900.0 * dexp(-t * 16.0);
        ph1 += 2 * kPi * f / kRate;
        ph2 += 2 * kPi * f * 1.5 / kRate;
        // a squarish wave: odd harmonics, faded out smoothly above 8 kHz so
        // that nothing folds back from above the Nyquist frequency
        double sq1 = dsin(ph1);
        sq1 += 0.33 * clamp01((10000.0 - 3 * f) / 2000.0) * dsin(3 * ph1);
        sq1 += 0.2 * clamp01((10000.0 - 5 * f) / 2000.0) * dsin(5 * ph1);
        double v = 0.7 * sq1 + 0.3 * dsin(ph2);
        double env = dexp(-t * 14.0);
        x[i] = v * env;
    }
    fade_edges(x, 0.003, 0.03);
    LowPass lp;
    for (double& v : x) v = lp.step(v, 6000.0);
    fade_edges(x, 0.001, 0.004);
    return {"sound0.wav", "laser", kRate, quantise(x, 0.70)};
}

// Explosion: a low thump under filtered noise whose brightness falls away,
// with crackle in the first half second; 1.3 s.
Sound make_explosion_sound() {
    const double dur = 1.3;
    int n = static_cast<int>(dur * kRate);
    std::vector<double> x(n);
    Rng rng(0xB0011u);
    LowPass lp1, lp2, rumble;
    double ph = 0;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double noise = rng.sym();
        double cutoff = 250.0 + 3200.0 * dexp(-t * 5.0);
        double bright = lp2.step(lp1.step(noise, cutoff), cutoff);
        double low = rumble.step(noise, 120.0) * 4.0;
        double f = 32.0 + 55.0 * dexp(-t * 9.0);
        ph += 2 * kPi * f / kRate;
        double thump = dsin(ph) * dexp(-t * 7.0);
        double crackle = 0.0;
        if (t < 0.55 && rng.uni() < 0.004 * (1.0 - t / 0.55)) crackle = rng.sym() * 1.6;
        double env = dexp(-t * 3.2) * (0.65 + 0.35 * dexp(-t * 12.0));
        x[i] = (1.1 * bright + 0.9 * low) * env + 0.8 * thump + crackle * env;
    }
    LowPass smooth;
    for (double& v : x) {
        v = smooth.step(v, 7000.0);
        v = 2.5 * v / (1.0 + dabs(2.5 * v));  // soft saturation: a denser, louder boom
    }
    fade_edges(x, 0.004, 0.12);
    return {"sound1.wav", "explosion", kRate, quantise(x, 0.85)};
}

// Rocket launch: a rising whoosh of band-passed noise over a rumble; 0.7 s.
Sound make_rocket_sound() {
    const double dur = 0.7;
    int n = static_cast<int>(dur * kRate);
    std::vector<double> x(n);
    Rng rng(0x50CE7u);
    BandPass bp;
    LowPass rumble, rumble2, hiss, hiss2;
    for (int i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / kRate;
        double noise = rng.sym();
        double centre = 350.0 + 2600.0 * (t / dur) * (t / dur) + 250.0 * (t / dur);
        double whoosh = bp.step(noise, centre, 0.25) * 1.1;
        double low = rumble2.step(rumble.step(noise, 200.0), 200.0) * 5.0;
        double air = hiss2.step(hiss.step(noise, 3000.0), 3000.0) * 0.2;
        double attack = clamp01(t / 0.06);
        double env = attack * (1.0 - 0.55 * (t / dur)) * dexp(-t * 1.2);
        x[i] = (whoosh + low * (1.0 - 0.6 * t / dur) + air) * env;
    }
    LowPass top1, top2;
    for (double& v : x) v = top2.step(top1.step(v, 5000.0), 5000.0);
    fade_edges(x, 0.005, 0.18);
    return {"sound2.wav", "rocket launch", kRate, quantise(x, 0.75)};
}

std::vector<Sound> make_sounds() {
    return {make_laser_sound(), make_explosion_sound(), make_rocket_sound()};
}

}  // namespace assetgen
