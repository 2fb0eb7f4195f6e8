// The mixer of the SDL2, headless and browser backends, and the conversion of a buffer's PCM to the
// mix format.
#include "platform/audio/soft/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/file/little_endian.h"
#include "platform/memory.h"

namespace snd {

// Adds up the voices registered with it into 16-bit stereo, and turns a buffer's raw bytes into
// the PCM those voices hold. mix and mix_fresh both run through mix_voices, which moves each
// position on and stops a one-shot at its end; skip makes the same moves without touching samples.
// The fresh flag is cleared by mix and skip but left alone by mix_fresh. Nothing here takes a
// lock, so code that changes a voice while another thread may mix has to hold backend::lock.
int32_t gain_from_hundredths(int32_t hundredths) {
    if (hundredths <= kVolumeMin) return 0;
    if (hundredths >= 0) return kUnityGain;
    return static_cast<int32_t>(std::lround(kUnityGain * std::pow(10.0, hundredths / 2000.0)));
}

// Only the pointer is kept: the voice must stay at its address until remove is called.
bool Mixer::add(Voice* voice) {
    return plat::try_allocate([&] { voices_.push_back(voice); });
}

// Does nothing for a voice that was not added, which SoftBuffer's destructor relies on after a
// failed add.
void Mixer::remove(Voice* voice) {
    voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

namespace {

// sample * gain in 16.16, rounded.
inline int32_t scaled(int16_t sample, int32_t gain) {
    // Adding 0x8000, half of 1 << 16, rounds the shift: 1000 at gain 32846 gives 501. The product
    // fits 32 bits only while gain is at most kUnityGain.
    return (int32_t(sample) * gain + 0x8000) >> 16;
}

inline int16_t clipped(int32_t sum) {
    return static_cast<int16_t>(std::clamp<int32_t>(sum, -32768, 32767));
}

}  // namespace

void Mixer::mix(int16_t* out, uint32_t frames) {
    mix_voices(out, frames, false);
    for (Voice* v : voices_) v->fresh = false;
}

// The flags stay set here, but the positions move, so the next mix continues each voice instead of
// repeating it.
void Mixer::mix_fresh(int16_t* out, uint32_t frames) { mix_voices(out, frames, true); }

bool Mixer::has_fresh() const {
    return std::any_of(voices_.begin(), voices_.end(), [](const Voice* v) { return v->fresh; });
}

void Mixer::mix_voices(int16_t* out, uint32_t frames, bool fresh_only) {
    constexpr uint32_t kChunk = 256;
    int32_t sum[kChunk * 2];
    while (frames > 0) {
        const uint32_t n = std::min(frames, kChunk);
        std::fill(sum, sum + 2 * n, 0);
        for (Voice* v : voices_) {
            if (fresh_only && !v->fresh) continue;
            uint32_t done = 0;
            // A loop shorter than the chunk goes round several times: 100 frames from position 60
            // fill 256 as 40, 100, 100 and 16.
            while (v->playing && done < n) {
                if (v->position >= v->frames) {
                    // Without the test for frames an empty loop would take 0 frames for ever.
                    if (v->looping && v->frames > 0) {
                        v->position = 0;
                    } else {
                        v->playing = false;
                        v->position = 0;
                        break;
                    }
                }
                const uint32_t take = std::min(n - done, v->frames - v->position);
                const int16_t* src = v->pcm.data() + 2 * size_t(v->position);
                int32_t* dst = sum + 2 * done;
                for (uint32_t i = 0; i < take; ++i) {
                    dst[2 * i] += scaled(src[2 * i], v->gain_left);
                    dst[2 * i + 1] += scaled(src[2 * i + 1], v->gain_right);
                }
                done += take;
                v->position += take;
            }
            // A one-shot that reached its end stops now, not a chunk later.
            if (v->playing && !v->looping && v->position >= v->frames) {
                v->playing = false;
                v->position = 0;
            }
        }
        // Clipping waits for the full sum, so 30000 + 20000 - 25000 comes out as 25000, not 7767.
        for (uint32_t i = 0; i < 2 * n; ++i) out[i] = clipped(sum[i]);
        out += 2 * n;
        frames -= n;
    }
}

void Mixer::skip(uint64_t frames) {
    // Also keeps the loop formula's frames - 1 from wrapping below zero.
    if (frames == 0) return;
    for (Voice* v : voices_) {
        v->fresh = false;
        if (!v->playing) continue;
        const uint64_t end = uint64_t(v->position) + frames;
        if (v->looping && v->frames > 0) {
            // mix wraps at the start of the next take, so a loop that ends
            // exactly on its last frame stands at frames, not 0.
            const uint64_t start = v->position >= v->frames ? 0 : v->position;
            // With 100 frames at position 60, skipping 40 gives 100 and skipping 41 gives 1.
            v->position = static_cast<uint32_t>((start + frames - 1) % v->frames + 1);
        } else if (end >= v->frames) {
            // An empty looping voice lands here too and stops, as it does in mix_voices.
            v->playing = false;
            v->position = 0;
        } else {
            v->position = static_cast<uint32_t>(end);
        }
    }
}

Mixer& mixer() {
    static Mixer m;
    return m;
}

namespace {

// One sample at p as a 16-bit value: 8-bit samples are unsigned, wider
// integers keep their top 16 bits, floats run from -1 to 1.
inline int16_t sample16(const WaveFormat& format, const uint8_t* p) {
    if (format.format_tag == kFormatIeeeFloat) {
        float f;
        // p may be unaligned, so the float is copied out rather than read through a cast.
        std::memcpy(&f, p, sizeof f);
        if (!(f > -1.0f)) f = f < 0.0f ? -1.0f : 0.0f;  // -1 and below, or not a number
        if (f > 1.0f) f = 1.0f;
        return static_cast<int16_t>(std::lround(f * 32767.0f));
    }
    switch (format.bits_per_sample) {
        // 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
        case 8: return static_cast<int16_t>((int32_t(p[0]) - 128) * 256);
        case 16: return static_cast<int16_t>(uint16_t(plat::read_le(p, 2)));
        case 24: return static_cast<int16_t>(uint16_t(plat::read_le(p + 1, 2)));
        default: return static_cast<int16_t>(uint16_t(plat::read_le(p + 2, 2)));
    }
}

// Source frames [first, first + count) as 16-bit stereo at the source rate.
void widen(const WaveFormat& format, const uint8_t* bytes, uint32_t first, uint32_t count,
           int16_t* out) {
    const uint8_t* p = bytes + size_t(first) * format.block_align;
    // 0 marks mono, whose one sample goes to both sides.
    const size_t right_offset = format.channels == 2 ? format.bits_per_sample / 8u : 0;
    for (uint32_t i = 0; i < count; ++i) {
        const int16_t left = sample16(format, p);
        out[2 * i] = left;
        out[2 * i + 1] = right_offset != 0 ? sample16(format, p + right_offset) : left;
        p += format.block_align;
    }
}

}  // namespace

bool convert_for_mix(const WaveFormat& format, const uint8_t* bytes, uint32_t size,
                     std::vector<int16_t>* out) {
    // A trailing partial frame is dropped: 10 bytes at block_align 4 make 2 frames. block_align
    // must not be 0.
    const uint32_t frames = size / format.block_align;
    out->clear();
    if (format.samples_per_sec == kMixRate) {
        if (!plat::try_allocate([&] { out->resize(size_t(frames) * 2); })) return false;
        widen(format, bytes, 0, frames, out->data());
        return true;
    }
    if (frames == 0) return true;
    std::vector<int16_t> stereo;
    if (!plat::try_allocate([&] { stereo.resize(size_t(frames) * 2); })) return false;
    widen(format, bytes, 0, frames, stereo.data());
    return resample_to_mix_rate(format.samples_per_sec, stereo.data(), frames, out);
}

}  // namespace snd
