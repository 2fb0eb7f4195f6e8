// Inside the sound layer: the mixer that the SDL2, headless and browser
// backends share, the sound object and buffers that feed it, and what each of
// those backends supplies to it.
//
// SoftSound and SoftBuffer are the game's Sound and Buffer (audio.h) with the
// mixer's data; the calls of audio.h are defined by turning the object into
// its type here, without virtual calls. Tests reach their data through soft().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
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

class SoftSound;

// A buffer the mixer plays.
class SoftBuffer final : public Buffer {
public:
    Result lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
                uint32_t* len2, uint32_t flags);
    // The buffer's new bytes are converted for the mixer here.
    Result unlock(void* ptr1, uint32_t len1, void* ptr2, uint32_t len2);
    Result play(uint32_t reserved, uint32_t priority, uint32_t flags);
    Result stop();
    Result set_current_position(uint32_t position);
    Result get_current_position(uint32_t* play, uint32_t* write);
    Result get_status(uint32_t* status);
    Result set_pan(int32_t pan);
    Result get_pan(int32_t* pan);
    Result set_volume(int32_t volume);
    Result get_volume(int32_t* volume);
    uint32_t release();

    // A buffer of silence, bytes long, that the mixer plays from; null when
    // memory is short.
    static SoftBuffer* create(SoftSound* owner, uint32_t flags, const WaveFormat& format,
                              uint32_t bytes);
    SoftBuffer(SoftSound* owner, uint32_t flags, const WaveFormat& format,
               std::vector<uint8_t> bytes, std::unique_ptr<Voice> voice);
    uint32_t add_ref() { return ++refs_; }
    const WaveFormat& format() const { return format_; }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }

private:
    ~SoftBuffer();
    void update_gains();
    SoftSound* owner_;
    uint32_t refs_ = 1;
    uint32_t flags_;
    WaveFormat format_;
    std::vector<uint8_t> bytes_;
    bool locked_ = false;
    void* lock_ptr1_ = nullptr;
    void* lock_ptr2_ = nullptr;
    int32_t pan_ = kPanCenter;
    int32_t volume_ = kVolumeMax;
    std::unique_ptr<Voice> voice_;
};

// The sound object whose buffers the mixer plays.
class SoftSound final : public Sound {
public:
    Result set_cooperative_level(plat::Window* window, uint32_t level);
    Result create_sound_buffer(const BufferDesc* desc, Buffer** out, void* outer);
    uint32_t release();

    SoftSound() = default;
    uint32_t add_ref() { return ++refs_; }

private:
    ~SoftSound();
    uint32_t refs_ = 1;
    uint32_t level_ = 0;
    plat::Window* window_ = nullptr;
};

// The mixer's object behind one of audio.h's; null stays null.
inline SoftBuffer* soft(Buffer* buffer) { return static_cast<SoftBuffer*>(buffer); }
inline SoftSound* soft(Sound* sound) { return static_cast<SoftSound*>(sound); }

// Calls of the sound objects above that tests and the headless backend can
// make fail on purpose. The SDL2 backend never sets these.
struct Faults {
    bool create_sound = false;       // sound_create fails with kErrNoDriver
    bool cooperative_level = false;  // set_cooperative_level fails with kErrFail
    // How many more calls succeed before every later one fails; -1 never.
    int create_buffer = -1;  // fails with kErrOutOfMemory
    int lock = -1;           // fails with kErrFail
    int unlock = -1;         // fails with kErrFail
};
Faults& faults();

}  // namespace snd
