// Our rate converter against SDL2's, which the desktop and headless builds
// used before: on a stepped sine sweep at the rates sounds come in, ours must
// keep the pass band at least as flat and let through no more images and
// aliases; on the game's own sounds it must keep their level. The figures are
// printed, so that a change of the filter can be judged by them.
//
// How it measures: a sine of -6 dBFS, one second long, goes through each
// converter; in the middle of the output (the first and last tenth left out)
// a sine and cosine of the input's frequency are fitted by least squares.
// The fit's amplitude against the input's is the gain at that frequency; what
// remains after the fit, against the input's level, is everything the
// converter added (images, aliases, rounding). Above the mix's Nyquist
// frequency nothing may come out at all: there the whole output counts.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/soft/mixer.h"
#include "sound/wave.h"

namespace {

// SDL2's converter as resample_to_mix_rate used it.
std::vector<int16_t> sdl_resample(uint32_t rate, const std::vector<int16_t>& stereo) {
    SDL_AudioCVT cvt;
    EXPECT_GE(
        SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 2, int(rate), AUDIO_S16SYS, 2, int(snd::kMixRate)),
        0);
    cvt.len = int(stereo.size() * 2);
    std::vector<int16_t> work(stereo.size() * size_t(cvt.len_mult));
    std::memcpy(work.data(), stereo.data(), stereo.size() * 2);
    cvt.buf = reinterpret_cast<Uint8*>(work.data());
    if (cvt.needed) {
        EXPECT_EQ(SDL_ConvertAudio(&cvt), 0);
    }
    work.resize(size_t(cvt.needed ? cvt.len_cvt : cvt.len) / 2 & ~size_t(1));
    return work;
}

std::vector<int16_t> our_resample(uint32_t rate, const std::vector<int16_t>& stereo) {
    std::vector<int16_t> out;
    EXPECT_TRUE(snd::resample_to_mix_rate(rate, stereo.data(), uint32_t(stereo.size() / 2), &out));
    return out;
}

double decibels(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

struct Reading {
    double gain_db;      // of the sine itself
    double residual_db;  // of everything else, against the input's level
};

constexpr double kAmplitude = 16384.0;

Reading measure(uint32_t rate, double frequency, bool sdl) {
    std::vector<int16_t> in(size_t(rate) * 2);
    for (uint32_t i = 0; i < rate; ++i)
        in[2 * i] = in[2 * i + 1] =
            int16_t(std::lround(kAmplitude * std::sin(2.0 * M_PI * frequency * i / rate)));
    const std::vector<int16_t> out = sdl ? sdl_resample(rate, in) : our_resample(rate, in);
    const size_t frames = out.size() / 2;
    const size_t from = frames / 10, to = frames - frames / 10;
    // Least squares for a sin + b cos over the window (left channel).
    double ss = 0, cc = 0, sc = 0, ys = 0, yc = 0;
    for (size_t i = from; i < to; ++i) {
        const double ph = 2.0 * M_PI * frequency * double(i) / snd::kMixRate;
        const double s = std::sin(ph), c = std::cos(ph), y = out[2 * i];
        ss += s * s, cc += c * c, sc += s * c, ys += y * s, yc += y * c;
    }
    const double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    if (2 * frequency >= snd::kMixRate) a = b = 0;  // nothing of it belongs in the mix
    double rest = 0;
    for (size_t i = from; i < to; ++i) {
        const double ph = 2.0 * M_PI * frequency * double(i) / snd::kMixRate;
        const double e = out[2 * i] - a * std::sin(ph) - b * std::cos(ph);
        rest += e * e;
    }
    const double rms = std::sqrt(rest / double(to - from));
    return {decibels(std::hypot(a, b) / kAmplitude), decibels(rms / (kAmplitude / M_SQRT2))};
}

struct Figures {
    double flatness_db = 0;          // largest gain departure up to 90 % of the lower Nyquist
    double top_db = 0;               // gain at 95 % of it
    double worst_in_band_db = -200;  // most added up to 90 % of the lower Nyquist
    double worst_above_db = -200;    // most let through or added above it
};

Figures sweep(uint32_t rate, bool sdl) {
    Figures f;
    const double nyquist = std::min(rate, snd::kMixRate) / 2.0;
    for (int step = 1; step <= 19; ++step) {  // 5 % .. 95 % of the lower Nyquist
        const double freq = nyquist * step / 20.0;
        const Reading r = measure(rate, freq, sdl);
        if (step <= 18) {
            f.flatness_db = std::max(f.flatness_db, std::fabs(r.gain_db));
            f.worst_in_band_db = std::max(f.worst_in_band_db, r.residual_db);
        } else {
            f.top_db = r.gain_db;
        }
    }
    // A faster source: its frequencies between 110 % of the mix's Nyquist and
    // its own must not fold back.
    const double lo = snd::kMixRate / 2.0 * 1.1, hi = rate / 2.0 * 0.98;
    for (int step = 0; hi > lo && step <= 10; ++step) {
        const double freq = lo + (hi - lo) * step / 10.0;
        f.worst_above_db = std::max(f.worst_above_db, measure(rate, freq, sdl).residual_db);
    }
    // A slower one: the image of a sine at 90 % of its Nyquist frequency lies
    // at 110 %, and shows in the residual.
    if (rate < snd::kMixRate) f.worst_above_db = measure(rate, nyquist * 0.9, sdl).residual_db;
    return f;
}

TEST(ResampleAgainstSdl, AtLeastAsFlatWithFewerImagesAndAliases) {
    for (uint32_t rate : {22050u, 11025u, 32000u, 48000u, 96000u}) {
        SCOPED_TRACE(rate);
        const Figures sdl = sweep(rate, true), ours = sweep(rate, false);
        std::printf(
            "%6u Hz   flat to 90%%: sdl %6.3f dB ours %6.3f dB   at 95%%: sdl %7.2f ours %7.2f dB"
            "   added in band: sdl %7.1f ours %7.1f dB",
            rate, sdl.flatness_db, ours.flatness_db, sdl.top_db, ours.top_db, sdl.worst_in_band_db,
            ours.worst_in_band_db);
        if (rate < snd::kMixRate || rate > snd::kMixRate * 1.1)
            std::printf("   images/aliases: sdl %7.1f ours %7.1f dB", sdl.worst_above_db,
                        ours.worst_above_db);
        std::printf("\n");
        EXPECT_LE(ours.flatness_db, std::max(sdl.flatness_db, 0.01));
        EXPECT_LE(ours.worst_in_band_db, sdl.worst_in_band_db);
        EXPECT_LE(ours.worst_above_db, sdl.worst_above_db);
    }
}

TEST(ResampleAgainstSdl, TheGamesSoundsKeepTheirLevel) {
    for (const char* name : {"sound0.wav", "sound1.wav", "sound2.wav"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(STERNHATZ_SOURCE_DIR) + "/data/" + name;
        snd::WaveFormat format{};
        uint32_t size = 0;
        uint8_t* samples = nullptr;
        ASSERT_EQ(DSound_Wave_laden(path.c_str(), &format, &size, &samples), 1);
        ASSERT_EQ(format.bits_per_sample, 16);
        ASSERT_EQ(format.channels, 1);
        std::vector<int16_t> in(size_t(size / 2) * 2);
        for (size_t i = 0; i < size / 2; ++i)
            in[2 * i] = in[2 * i + 1] = int16_t(samples[2 * i] | (samples[2 * i + 1] << 8));
        std::free(samples);
        const auto level = [](const std::vector<int16_t>& v) {
            double sum = 0;
            int peak = 0;
            for (size_t i = 0; i < v.size(); i += 2) {
                sum += double(v[i]) * v[i];
                peak = std::max(peak, std::abs(int(v[i])));
            }
            return std::pair{decibels(std::sqrt(sum / double(v.size() / 2)) / 32768.0),
                             decibels(peak / 32768.0)};
        };
        const auto [in_rms, in_peak] = level(in);
        const auto [sdl_rms, sdl_peak] = level(sdl_resample(format.samples_per_sec, in));
        const auto [our_rms, our_peak] = level(our_resample(format.samples_per_sec, in));
        std::printf(
            "%s  rms: source %.3f sdl %.3f ours %.3f dBFS   peak: source %.3f sdl %.3f "
            "ours %.3f dBFS\n",
            name, in_rms, sdl_rms, our_rms, in_peak, sdl_peak, our_peak);
        EXPECT_NEAR(our_rms, in_rms, std::max(0.05, std::fabs(sdl_rms - in_rms)));
    }
}

}  // namespace
