// The sound object and its static buffers, played by the mixer. Every
// change to what the mixer sees happens between backend::lock and
// backend::unlock, since the SDL2 backend mixes on its own thread.
#include "platform/audio/soft/sound.h"

#include <algorithm>

#include "platform/audio/backend.h"
#include "platform/memory.h"

namespace snd {

// Implements the game's sound calls on top of the shared mixer. sound_create opens the backend and
// makes the one SoftSound; after set_cooperative_level has set a level, create_sound_buffer makes
// SoftBuffers, each with a Voice registered in the mixer. The game writes raw bytes between lock
// and unlock, and unlock converts them into the voice's PCM, while play, stop, position, pan and
// volume change the voice's other fields. Each buffer holds a reference to its sound, so the
// device closes only after the last buffer is gone. Faults lets chosen calls fail on demand.
Faults& faults() {
    static Faults f;
    return f;
}

namespace {

SoftSound* g_sound = nullptr;  // the one sound object, while it exists

// Holds the backend lock for a scope, so every return path gives it back. A copy would unlock
// twice.
struct MixLock {
    MixLock() { backend::lock(); }
    ~MixLock() { backend::unlock(); }
    MixLock(const MixLock&) = delete;
    MixLock& operator=(const MixLock&) = delete;
};

}  // namespace

// ---- SoftBuffer -----------------------------------------------------------------

SoftBuffer* SoftBuffer::create(SoftSound* owner, uint32_t flags, const WaveFormat& format,
                               uint32_t bytes) {
    // The mixer keeps this Voice's address, so it has its own allocation: moving the unique_ptr
    // into the buffer leaves the Voice where it is.
    std::unique_ptr<Voice> voice(plat::new_object<Voice>());
    if (voice == nullptr) return nullptr;
    // Until it is filled the buffer holds silence of its full length.
    voice->frames = static_cast<uint32_t>(mix_frames_for(format, bytes));
    std::vector<uint8_t> silence;
    if (!plat::try_allocate([&] {
            silence.resize(bytes);
            voice->pcm.resize(size_t(voice->frames) * 2);
        }))
        return nullptr;
    SoftBuffer* buffer =
        plat::new_object<SoftBuffer>(owner, flags, format, std::move(silence), std::move(voice));
    if (buffer == nullptr) return nullptr;
    // The lock ends before release below, because the destructor takes it again.
    bool added;
    {
        MixLock hold;
        added = mixer().add(buffer->voice_.get());
    }
    if (!added) {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

// The reference taken here is given back in the destructor and keeps the sound alive if the game
// releases it first.
SoftBuffer::SoftBuffer(SoftSound* owner, uint32_t flags, const WaveFormat& format,
                       std::vector<uint8_t> bytes, std::unique_ptr<Voice> voice)
    : owner_(owner), flags_(flags), format_(format), bytes_(std::move(bytes)),
      voice_(std::move(voice)) {
    owner_->add_ref();
}

// The voice leaves the mixer before the members are freed, so a mixing thread cannot reach a dead
// Voice. The lock is dropped before the owner's release, which may close the device.
SoftBuffer::~SoftBuffer() {
    {
        MixLock hold;
        mixer().remove(voice_.get());
    }
    owner_->release();
}

// The count is kept in a local because the object may be gone by the return. The delete goes
// through SoftBuffer, as the destructor is not virtual.
uint32_t Buffer::release() {
    SoftBuffer& b = *soft(this);
    const uint32_t left = --b.refs_;
    if (left == 0) delete &b;
    return left;
}

// Hands out the raw bytes, which the mixer does not read, so no MixLock is needed. The outputs are
// cleared first and stay null and 0 on failure.
Result Buffer::lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
                    uint32_t* len2, uint32_t /*flags*/) {
    SoftBuffer& b = *soft(this);
    if (ptr1 == nullptr || len1 == nullptr) return kErrInvalidParam;
    *ptr1 = nullptr;
    *len1 = 0;
    if (ptr2 != nullptr) *ptr2 = nullptr;
    if (len2 != nullptr) *len2 = 0;
    const uint32_t total = b.size();
    if (offset >= total || bytes == 0 || bytes > total) return kErrInvalidParam;
    if (b.locked_) return kErrInvalidCall;
    if (plat::countdown_fails(faults().lock)) return kErrFail;
    // The range wraps at the end: in 1000 bytes, offset 900 and 300 bytes give 100 at the offset
    // and 200 at the start.
    const uint32_t first = std::min(bytes, total - offset);
    *ptr1 = b.bytes_.data() + offset;
    *len1 = first;
    b.lock_ptr1_ = *ptr1;
    b.lock_ptr2_ = nullptr;
    // A caller that passes no second pointer or length still succeeds, but gets only the first
    // part.
    if (first < bytes && ptr2 != nullptr && len2 != nullptr) {
        *ptr2 = b.bytes_.data();
        *len2 = bytes - first;
        b.lock_ptr2_ = *ptr2;
    }
    b.locked_ = true;
    return kOk;
}

// Converts the whole buffer, not just the locked range. Wrong pointers or an injected failure
// leave the buffer locked.
Result Buffer::unlock(void* ptr1, uint32_t /*len1*/, void* ptr2, uint32_t /*len2*/) {
    SoftBuffer& b = *soft(this);
    if (!b.locked_) return kErrInvalidCall;
    if (ptr1 != b.lock_ptr1_ || (ptr2 != nullptr && ptr2 != b.lock_ptr2_)) return kErrInvalidParam;
    if (plat::countdown_fails(faults().unlock)) return kErrFail;
    // Cleared before the conversion, so running out of memory leaves the buffer unlocked and its
    // old PCM in use.
    b.locked_ = false;
    std::vector<int16_t> pcm;
    if (!convert_for_mix(b.format_, b.bytes_.data(), b.size(), &pcm)) return kErrOutOfMemory;
    // Taken only for the swap, so conversion does not hold up the mixing thread. The old samples
    // are freed after the unlock, since pcm was declared before hold.
    MixLock hold;
    b.voice_->pcm.swap(pcm);
    b.voice_->frames = static_cast<uint32_t>(b.voice_->pcm.size() / 2);
    if (b.voice_->position >= b.voice_->frames) b.voice_->position = 0;
    return kOk;
}

// The position is left alone, so a stopped buffer resumes where it stood. On one already playing,
// only looping can change and fresh is not set again.
Result Buffer::play(uint32_t reserved, uint32_t priority, uint32_t flags) {
    SoftBuffer& b = *soft(this);
    if (reserved != 0 || priority != 0) return kErrInvalidParam;
    MixLock hold;
    if (!b.voice_->playing) b.voice_->fresh = true;
    b.voice_->playing = true;
    b.voice_->looping = (flags & kPlayLooping) != 0;
    return kOk;
}

Result Buffer::stop() {
    SoftBuffer& b = *soft(this);
    MixLock hold;
    b.voice_->playing = false;
    return kOk;
}

// Turns a byte offset into a mix frame, rounding down. If kMixRate is 44100, byte 2001 of 22050 Hz
// 16-bit mono is source frame 1000 and mix frame 2000.
Result Buffer::set_current_position(uint32_t position) {
    SoftBuffer& b = *soft(this);
    if (position >= b.size()) return kErrInvalidParam;
    const uint64_t source_frame = position / b.format_.block_align;
    const uint64_t frame = source_frame * kMixRate / b.format_.samples_per_sec;
    MixLock hold;
    b.voice_->position = static_cast<uint32_t>(std::min<uint64_t>(frame, b.voice_->frames));
    if (b.voice_->position >= b.voice_->frames) b.voice_->position = 0;
    return kOk;
}

// The reverse of set_current_position; play and write get the same offset.
Result Buffer::get_current_position(uint32_t* play, uint32_t* write) {
    SoftBuffer& b = *soft(this);
    uint32_t frame;
    {
        MixLock hold;
        frame = b.voice_->position;
    }
    const uint64_t source_frame = uint64_t(frame) * b.format_.samples_per_sec / kMixRate;
    // A loop can stand at frames, one past its last. The limit keeps that inside: with 1000 bytes
    // and block_align 4, 999 is then rounded down to 996.
    const uint64_t bytes = std::min<uint64_t>(source_frame * b.format_.block_align, b.size() - 1);
    const uint32_t at =
        static_cast<uint32_t>(bytes / b.format_.block_align * b.format_.block_align);
    if (play != nullptr) *play = at;
    if (write != nullptr) *write = at;
    return kOk;
}

Result Buffer::get_status(uint32_t* status) {
    SoftBuffer& b = *soft(this);
    if (status == nullptr) return kErrInvalidParam;
    MixLock hold;
    *status = (b.voice_->playing ? kStatusPlaying : 0) |
              (b.voice_->playing && b.voice_->looping ? kStatusLooping : 0);
    return kOk;
}

// Pan only turns down the far side: volume -500 with pan 1000 gives left -1500 and right -500. A
// sum below kVolumeMin becomes gain 0.
void SoftBuffer::update_gains() {
    const int32_t left = volume_ + std::min(0, -pan_);
    const int32_t right = volume_ + std::min(0, pan_);
    MixLock hold;
    voice_->gain_left = gain_from_hundredths(left);
    voice_->gain_right = gain_from_hundredths(right);
}

Result Buffer::set_pan(int32_t pan) {
    SoftBuffer& b = *soft(this);
    if ((b.flags_ & kBufferCtrlPan) == 0) return kErrControlUnavail;
    if (pan < kPanLeft || pan > kPanRight) return kErrInvalidParam;
    b.pan_ = pan;
    b.update_gains();
    return kOk;
}

Result Buffer::get_pan(int32_t* pan) {
    SoftBuffer& b = *soft(this);
    if ((b.flags_ & kBufferCtrlPan) == 0) return kErrControlUnavail;
    if (pan == nullptr) return kErrInvalidParam;
    *pan = b.pan_;
    return kOk;
}

Result Buffer::set_volume(int32_t volume) {
    SoftBuffer& b = *soft(this);
    if ((b.flags_ & kBufferCtrlVolume) == 0) return kErrControlUnavail;
    if (volume < kVolumeMin || volume > kVolumeMax) return kErrInvalidParam;
    b.volume_ = volume;
    b.update_gains();
    return kOk;
}

// Returns the stored setting, not one worked back from the rounded gains.
Result Buffer::get_volume(int32_t* volume) {
    SoftBuffer& b = *soft(this);
    if ((b.flags_ & kBufferCtrlVolume) == 0) return kErrControlUnavail;
    if (volume == nullptr) return kErrInvalidParam;
    *volume = b.volume_;
    return kOk;
}

// ---- SoftSound ------------------------------------------------------------------

SoftSound::~SoftSound() {
    // No buffer is left by now, as each held a reference. Clearing g_sound lets sound_create
    // succeed again.
    backend::close();
    g_sound = nullptr;
}

uint32_t Sound::release() {
    SoftSound& s = *soft(this);
    const uint32_t left = --s.refs_;
    if (left == 0) delete &s;
    return left;
}

Result Sound::set_cooperative_level(plat::Window* window, uint32_t level) {
    SoftSound& s = *soft(this);
    if (level < kCoopNormal || level > kCoopWritePrimary) return kErrInvalidParam;
    if (faults().cooperative_level) return kErrFail;
    s.window_ = window;
    s.level_ = level;
    return kOk;
}

Result Sound::create_sound_buffer(const BufferDesc* desc, Buffer** out, void* outer) {
    SoftSound& s = *soft(this);
    if (out == nullptr) return kErrInvalidParam;
    *out = nullptr;
    if (outer != nullptr || desc == nullptr || desc->size != kBufferDescSize)
        return kErrInvalidParam;
    // level_ starts at 0, so set_cooperative_level has to succeed first.
    if (s.level_ == 0) return kErrPrioLevelNeeded;
    if ((desc->flags & kBufferPrimary) != 0 || desc->format == nullptr) return kErrInvalidParam;
    // Copied, so the buffer does not depend on the caller's description afterwards.
    const WaveFormat format = *desc->format;
    if (!format_playable(format)) return kErrBadFormat;
    if (desc->buffer_bytes < kMinBufferBytes || desc->buffer_bytes > kMaxBufferBytes)
        return kErrInvalidParam;
    if (!buffer_refusal(format, desc->buffer_bytes).empty()) return kErrOutOfMemory;
    // Counted only once the arguments have passed, so refused calls do not use up the countdown.
    if (plat::countdown_fails(faults().create_buffer)) return kErrOutOfMemory;
    SoftBuffer* buffer = SoftBuffer::create(&s, desc->flags, format, desc->buffer_bytes);
    if (buffer == nullptr) return kErrOutOfMemory;
    *out = buffer;
    return kOk;
}

Result sound_create(const void* device, Sound** out, void* outer) {
    if (out == nullptr) return kErrInvalidParam;
    *out = nullptr;
    if (outer != nullptr) return kErrInvalidParam;
    if (device != nullptr) return kErrNoDriver;
    if (g_sound != nullptr) return kErrAllocated;
    if (faults().create_sound) return kErrNoDriver;
    if (!backend::open()) return kErrNoDriver;
    g_sound = plat::new_object<SoftSound>();
    if (g_sound == nullptr) {
        // With no SoftSound there is no destructor to close the device opened above.
        backend::close();
        return kErrOutOfMemory;
    }
    *out = g_sound;
    return kOk;
}

}  // namespace snd
