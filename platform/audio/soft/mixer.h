// Inside the sound layer: the mixer that the SDL2, headless, browser and null
// backends share. Its sound object and buffers are in sound.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/mix_format.h"

namespace snd {

// Gains are 16.16 fixed point: kUnityGain leaves a sample as it is.
constexpr int32_t kUnityGain = 65536;

// Amplitude factor of an attenuation in hundredths of a decibel,
// 10^(hundredths / 2000), as a gain; 0 at -10000 and below.
int32_t gain_from_hundredths(int32_t hundredths);

// A buffer as the mixer sees it: its samples converted to 16-bit stereo at
// kMixRate, where it stands and how loud each side is.
struct Voice {
    std::vector<int16_t> pcm;  // interleaved left, right
    uint32_t frames = 0;       // pcm.size() / 2
    uint32_t position = 0;     // next frame to mix
    bool playing = false;
    bool looping = false;
    bool fresh = false;  // started (from stopped) since the last mix
    int32_t gain_left = kUnityGain;
    int32_t gain_right = kUnityGain;
};

// Sums the playing voices into 16-bit stereo at kMixRate.
class Mixer {
public:
    // False when there is no memory for one more voice.
    bool add(Voice* voice);
    void remove(Voice* voice);
    // Writes frames frames (interleaved left, right) of the sum, clipped to
    // 16 bits, and moves every playing voice on. Allocates nothing.
    void mix(int16_t* out, uint32_t frames);
    // Moves every playing voice on by frames frames, exactly as mix does,
    // without summing anything: for time that nobody listens to.
    void skip(uint64_t frames);

    // Whether a voice started since the last mix or skip.
    bool has_fresh() const;
    // Writes frames frames of only the voices started since the last mix, as
    // mix would, and moves them on: a sound a frame started can so be laid
    // over sound that was mixed before it and is still waiting to be played,
    // and the next mix goes on from there. Allocates nothing.
    void mix_fresh(int16_t* out, uint32_t frames);

private:
    void mix_voices(int16_t* out, uint32_t frames, bool fresh_only);
    std::vector<Voice*> voices_;  // in order of creation
};

// The one mixer of the output device.
Mixer& mixer();

// Converts whole sample frames of bytes (in a playable format) to 16-bit
// stereo at kMixRate. 8 and 16 bit, mono and stereo are converted exactly,
// 24- and 32-bit integers keep their top 16 bits, floats are scaled by 32767;
// other rates go through resample_to_mix_rate. False when out of memory
// or the converter fails.
bool convert_for_mix(const WaveFormat& format, const uint8_t* bytes, uint32_t size,
                     std::vector<int16_t>* out);

// Resamples 16-bit stereo frames at rate (kMinRate..kMaxRate) to kMixRate,
// keeping at most kMaxMixFrames. False when the conversion fails. The same
// samples on every build (resample.cpp).
bool resample_to_mix_rate(uint32_t rate, const int16_t* stereo, uint32_t frames,
                          std::vector<int16_t>* out);

}  // namespace snd
