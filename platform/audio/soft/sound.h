// The sound object and buffers that feed the mixer (mixer.h).
//
// SoftSound and SoftBuffer are the game's Sound and Buffer (audio.h) with the
// mixer's data; the calls of audio.h are defined by turning the object into
// its type here, without virtual calls. Tests reach their data through soft().
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/audio/soft/mixer.h"

namespace snd {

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
