// The sound object and buffers that feed the mixer (mixer.h).
//
// SoftSound and SoftBuffer hold the mixer's data of the game's Sound and
// Buffer (audio.h). The calls are declared once, in audio.h, and defined in
// sound.cpp for these types: each definition reaches its data through soft(),
// a cast the compiler folds away, so nothing is forwarded and nothing is
// virtual. Tests reach the data through soft() too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/soft/mixer.h"

namespace snd {

class SoftSound;

// A buffer the mixer plays. Its unlock converts the new bytes for the mixer.
class SoftBuffer final : public Buffer {
public:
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
    friend class Buffer;  // its calls (sound.cpp)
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
    SoftSound() = default;
    uint32_t add_ref() { return ++refs_; }

private:
    friend class Sound;  // its calls (sound.cpp)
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
