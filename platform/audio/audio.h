// Sound of the platform layer: a small DirectSound style interface.
//
// One sound object stands for the default output device. Static buffers are
// made from a description with an 18-byte wave format, filled through
// lock/unlock, and played once from their current position with a pan and a
// volume in hundredths of a decibel.
//
// The sound object and its buffers are declared here as the game sees them:
// calls only, no data. A backend either uses the shared mixer
// (platform/audio/soft/mixer.h: it sums the playing buffers into 16-bit stereo at
// 44100 Hz, clipping the sum, each buffer's PCM converted to that format once,
// when it is filled; the SDL2 backend plays the mix on an SDL audio device,
// the headless backend mixes into memory in step with the virtual clock, the
// browser's through Web Audio) or supplies these classes itself, derived from
// them, together with sound_create. Either way each call is declared here
// only: its one definition, for the derived class that holds the data, is the
// implementation's (soft/sound.cpp, win32/audio_win32.cpp), and no call is
// virtual. What a backend supplies is listed in platform/audio/backend.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio/mix_format.h"
#include "platform/result.h"
#include "platform/window/window.h"

namespace snd {

// ---- results ---------------------------------------------------------------
// kOk, kErrFail, kErrOutOfMemory, kErrInvalidParam and failed() are shared by
// the whole layer (platform/result.h); the codes below are this area's own.
using namespace plat::result;
constexpr Result kErrNoDriver = int32_t(0x88780078u);
constexpr Result kErrAllocated = int32_t(0x8878000Au);
constexpr Result kErrBadFormat = int32_t(0x88780064u);
constexpr Result kErrControlUnavail = int32_t(0x8878001Eu);
constexpr Result kErrInvalidCall = int32_t(0x88780032u);
constexpr Result kErrPrioLevelNeeded = int32_t(0x88780046u);

// ---- buffer description ------------------------------------------------------
constexpr uint32_t kBufferPrimary = 0x1;  // not offered: creation fails
constexpr uint32_t kBufferStatic = 0x2;
constexpr uint32_t kBufferCtrlFrequency = 0x20;
constexpr uint32_t kBufferCtrlPan = 0x40;
constexpr uint32_t kBufferCtrlVolume = 0x80;

// The value of BufferDesc::size that the layer accepts (the classic 32-bit
// size of the description).
constexpr uint32_t kBufferDescSize = 36;

struct BufferDesc {
    uint32_t size;  // kBufferDescSize
    uint32_t flags;
    uint32_t buffer_bytes;
    uint32_t reserved;
    const WaveFormat* format;
    uint8_t algorithm_3d[16];  // ignored
};

// Play flags and status bits.
constexpr uint32_t kPlayLooping = 0x1;
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusLooping = 0x4;

// Cooperative levels.
constexpr uint32_t kCoopNormal = 1;
constexpr uint32_t kCoopPriority = 2;
constexpr uint32_t kCoopExclusive = 3;
constexpr uint32_t kCoopWritePrimary = 4;

class Sound;

// A static sound buffer. Its bytes are in the format it was created with;
// positions are byte offsets into them.
class Buffer {
public:
    // Locks bytes from offset on (flags ignored). The part up to the end of
    // the buffer comes back in the first pointer; what wraps around to the
    // start in the second, when it is given. One lock at a time.
    Result lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
                uint32_t* len2, uint32_t flags);
    // Takes the pointers lock gave; the buffer's new bytes are ready to play
    // from here on.
    Result unlock(void* ptr1, uint32_t len1, void* ptr2, uint32_t len2);
    // Plays from the current position to the end (or round and round with
    // kPlayLooping); playing on when already playing. A buffer that plays to
    // its end stops and stands at 0 again.
    Result play(uint32_t reserved, uint32_t priority, uint32_t flags);
    // Stops; the position stays where playing got to.
    Result stop();
    // Byte offset below the buffer's size, rounded down to a whole block.
    Result set_current_position(uint32_t position);
    Result get_current_position(uint32_t* play, uint32_t* write);
    Result get_status(uint32_t* status);
    Result set_pan(int32_t pan);
    Result get_pan(int32_t* pan);
    Result set_volume(int32_t volume);
    Result get_volume(int32_t* volume);
    // Drops one reference; the buffer stops and is freed with the last one.
    uint32_t release();

protected:
    Buffer() = default;
    ~Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
};

// The sound object on the default output device. Only one exists at a time.
class Sound {
public:
    // The window is recorded, nothing else depends on it; any of the four
    // levels is accepted.
    Result set_cooperative_level(plat::Window* window, uint32_t level);
    // Fails with kErrPrioLevelNeeded before a cooperative level was set,
    // kErrInvalidParam for a bad description, kErrBadFormat for a format
    // that cannot be played (format_playable). Each buffer holds a reference
    // to the sound object.
    Result create_sound_buffer(const BufferDesc* desc, Buffer** out, void* outer);
    // Drops one reference; the device closes with the last one.
    uint32_t release();

protected:
    Sound() = default;
    ~Sound() = default;
    Sound(const Sound&) = delete;
    Sound& operator=(const Sound&) = delete;
};

// Creates the sound object on the default device (device must be null).
// kErrNoDriver when the output cannot be opened, kErrAllocated while another
// sound object exists.
Result sound_create(const void* device, Sound** out, void* outer);

// Whether a format can be played, by the rules in mix_format.h. These rules
// and buffer_refusal (buffer_rules.cpp) hold for every backend.
bool format_playable(const WaveFormat& format);

// Why a buffer of this format and this many bytes cannot be made, in a few
// words for the player ("24-bit float samples (only 32-bit float plays)"),
// or empty when it can.
std::string buffer_refusal(const WaveFormat& format, uint32_t bytes);

}  // namespace snd
