// Rate conversion for the mixer, the same on every build: a windowed-sinc
// filter applied in integers, so that a sound mixes to the same samples
// wherever the game runs.
//
// Each output frame is a weighted sum of the source frames around its place
// in the source. The weights follow sin(pi t) / (pi t) under a Kaiser window
// that ends kZeroCrossings source frames either side. When the source is
// faster than the mix, the filter is stretched by the ratio of the rates so
// that it cuts off at the mix's Nyquist frequency instead and nothing above
// it folds back into the audible range.
#include <algorithm>
#include <cstdint>

#include "platform/audio/soft/mixer.h"
#include "platform/memory.h"

namespace snd {
namespace {

// The filter's reach either side of a frame, in zero crossings of the sinc,
// and its window's shape: with these the pass band is flat to within 0.001 dB
// up to 90 % of the lower Nyquist frequency (of the source or the mix), and
// images and aliases stay below -90 dB from 110 % of it on.
constexpr int kZeroCrossings = 32;
constexpr double kKaiserBeta = 9.0;

// The table holds the filter at kPhases points per zero crossing; between
// them the weight is interpolated linearly.
constexpr int kPhases = 256;
constexpr int kTableSize = kZeroCrossings * kPhases + 1;  // the last one is 0
constexpr int kWeightBits = 24;                           // 1.0 is 1 << kWeightBits

// The table is worked out once, with + - * / of doubles alone: each is
// rounded the one way IEEE arithmetic allows, on x86-64 (g++, MinGW) as in
// WebAssembly (Emscripten), and nothing may fuse a multiply and an add
// (-ffp-contract=off for this file), so every build gets the very same table.

constexpr double kPi = 3.14159265358979323846;

// sin(pi * k / kPhases) for a whole k, by its power series.
double sin_pi_phase(int k) {
    k %= 2 * kPhases;
    const double sign = k >= kPhases ? -1.0 : 1.0;
    k %= kPhases;
    if (k > kPhases / 2) k = kPhases - k;
    const double x = kPi * k / kPhases;  // 0 .. pi / 2
    double term = x, sum = x;
    for (int n = 1; n < 16; ++n) {
        term = -term * x * x / ((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sign * sum;
}

// The square root of v in 0..1 by Newton's steps.
double square_root(double v) {
    if (v <= 0.0) return 0.0;
    double r = 1.0;
    for (int i = 0; i < 64; ++i) r = 0.5 * (r + v / r);
    return r;
}

// The modified Bessel function of the first kind, order zero.
double bessel_i0(double x) {
    double term = 1.0, sum = 1.0;
    for (int k = 1; k < 40; ++k) {
        const double f = x / (2.0 * k);
        term *= f * f;
        sum += term;
    }
    return sum;
}

// The weights h(k / kPhases) for k = 0 .. kTableSize - 1, 1.0 being
// 1 << kWeightBits.
struct Table {
    int32_t w[kTableSize];
};

Table make_table() {
    Table t{};
    const double window_scale = 1.0 / bessel_i0(kKaiserBeta);
    for (int k = 0; k < kTableSize - 1; ++k) {
        const double x = double(k) / (double(kZeroCrossings) * kPhases);  // 0 .. 1
        const double window = bessel_i0(kKaiserBeta * square_root(1.0 - x * x)) * window_scale;
        const double sinc = k == 0 ? 1.0 : sin_pi_phase(k) / (kPi * k / kPhases);
        const double w = sinc * window * double(1 << kWeightBits);
        t.w[k] = int32_t(w >= 0.0 ? w + 0.5 : w - 0.5);
    }
    t.w[kTableSize - 1] = 0;
    return t;
}

const Table& table() {
    static const Table t = make_table();
    return t;
}

// n / d rounded to the nearest whole number, halves away from zero; d > 0.
int64_t divide_rounded(int64_t n, int64_t d) {
    return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d);
}

}  // namespace

bool resample_to_mix_rate(uint32_t rate, const int16_t* stereo, uint32_t frames,
                          std::vector<int16_t>* out) {
    out->clear();
    if (frames == 0 || rate == 0) return rate != 0;
    const uint64_t wanted =
        std::min<uint64_t>((uint64_t(frames) * kMixRate + rate - 1) / rate, kMaxMixFrames);
    if (!plat::try_allocate([&] { out->resize(size_t(wanted) * 2); })) return false;

    // Output frame i lies at i * rate / kMixRate source frames. Its distance
    // from a source frame, in zero crossings of the filter, is that many
    // source frames times kMixRate / span, where span is the larger rate: a
    // faster source stretches the filter over more of its frames. Distances
    // are walked outward from the output frame in steps of one source frame,
    // as table positions with 32 fraction bits.
    const int64_t mix = kMixRate;
    const int64_t span = std::max<int64_t>(rate, mix);
    const int64_t step = (mix * kPhases << 32) / span;
    const int32_t* const weights = table().w;
    constexpr int64_t kEnd = int64_t(kTableSize - 1) << 32;
    for (uint64_t i = 0; i < wanted; ++i) {
        const int64_t at = int64_t(i) * rate;
        const int64_t left = at / mix;  // the source frame at or before the output frame
        const int64_t past = at % mix;  // how far past it, in 1 / kMixRate source frames
        int64_t sum[2] = {0, 0};
        // First the frames at and before the output frame, then those after it.
        for (int side = 0; side < 2; ++side) {
            const int64_t d = side == 0 ? past : mix - past;
            int64_t pos = (d * kPhases << 32) / span;
            for (int64_t n = side == 0 ? left : left + 1; pos < kEnd; pos += step) {
                if (n < 0 || n >= int64_t(frames)) break;
                const int64_t k = pos >> 32;
                const int64_t frac = (pos >> 16) & 0xFFFF;
                const int64_t w0 = weights[k];
                const int64_t weight = w0 + (((weights[k + 1] - w0) * frac) >> 16);
                sum[0] += weight * stereo[2 * n];
                sum[1] += weight * stereo[2 * n + 1];
                n += side == 0 ? -1 : 1;
            }
        }
        // A stretched filter passes span / kMixRate of a constant through;
        // the sum is scaled back by that.
        for (int c = 0; c < 2; ++c) {
            const int64_t v = divide_rounded(sum[c] * mix / span, int64_t(1) << kWeightBits);
            (*out)[2 * i + c] = int16_t(std::clamp<int64_t>(v, -32768, 32767));
        }
    }
    return true;
}

}  // namespace snd
