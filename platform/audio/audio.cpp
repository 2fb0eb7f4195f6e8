// The sound object and its static buffers, shared by both backends. Every
// change to what the mixer sees happens between backend::lock and
// backend::unlock, since the SDL2 backend mixes on its own thread.
#include "platform/audio/audio.h"

#include <algorithm>

#include "platform/audio/mixer.h"
#include "platform/memory.h"

namespace snd {

// Built on the first call and shared from then on; callers get a reference, so what they set here
// steers the checks in the calls below.
Faults& faults() {
    static Faults f;
    return f;
}

namespace {

// Set by sound_create and cleared by the destructor. Non-null makes sound_create answer
// kErrAllocated.
Sound* g_sound = nullptr;  // the one sound object, while it exists

// Holds the backend's lock for a scope, so every return path gives it back. No code here takes it
// a second time while holding it.
struct MixLock {
    MixLock() { backend::lock(); }
    ~MixLock() { backend::unlock(); }
    MixLock(const MixLock&) = delete;
    MixLock& operator=(const MixLock&) = delete;
};

}  // namespace

// The checks run in a fixed order because later ones rely on earlier ones, and the first that
// fails supplies the text.
std::string buffer_refusal(const WaveFormat& f, uint32_t bytes) {
    const auto n = [](uint64_t v) { return std::to_string(v); };
    if (f.format_tag == kFormatPcm) {
        if (f.bits_per_sample != 8 && f.bits_per_sample != 16 && f.bits_per_sample != 24 &&
            f.bits_per_sample != 32)
            return n(f.bits_per_sample) + "-bit integer samples (8, 16, 24 and 32 bits play)";
    } else if (f.format_tag == kFormatIeeeFloat) {
        if (f.bits_per_sample != 32)
            return n(f.bits_per_sample) + "-bit float samples (only 32-bit float plays)";
    } else {
        return "sample format " + n(f.format_tag) + " (integer PCM and 32-bit float play)";
    }
    if (f.channels != 1 && f.channels != 2)
        return n(f.channels) + " channels (mono and stereo play)";
    if (f.samples_per_sec < kMinRate || f.samples_per_sec > kMaxRate)
        return n(f.samples_per_sec) + " samples per second (" + n(kMinRate) + " to " + n(kMaxRate) +
               " play)";
    // Past this check block_align is at least 1 (mono, 8 bits) and the rate at least kMinRate, so
    // the divisions further down never divide by zero.
    if (f.block_align != f.channels * f.bits_per_sample / 8)
        return "block alignment " + n(f.block_align) + " where channels and bits give " +
               n(f.channels * f.bits_per_sample / 8u);
    if (bytes < kMinBufferBytes) return n(bytes) + " bytes of samples (at least 4)";
    // A little room for the converter's rounding.
    if (bytes > kMaxBufferBytes || mix_frames_for(f, bytes) + 16 > kMaxMixFrames)
        return "about " + n(uint64_t(bytes) / f.block_align / f.samples_per_sec) +
               " seconds long (at most " + n(kMaxMixSeconds) + " play)";
    return "";
}

// With the smallest size allowed, only the format's own rules can refuse: even at 100 samples per
// second, 4 bytes of 8-bit mono are just 1764 mix frames.
bool format_playable(const WaveFormat& f) { return buffer_refusal(f, kMinBufferBytes).empty(); }

// ---- Buffer -----------------------------------------------------------------

Buffer* Buffer::create(Sound* owner, uint32_t flags, const WaveFormat& format, uint32_t bytes) {
    // The unique_ptr frees the voice on each early return, until the buffer takes it over.
    std::unique_ptr<Voice> voice(plat::new_object<Voice>());
    if (voice == nullptr) return nullptr;
    // Until it is filled the buffer holds silence of its full length.
    voice->frames = static_cast<uint32_t>(mix_frames_for(format, bytes));
    std::vector<uint8_t> silence;
    // Both vectors grow inside the guard, so a failed allocation becomes a null return. The voice
    // has two samples, left and right, per frame.
    if (!plat::try_allocate([&] {
            silence.resize(bytes);
            voice->pcm.resize(size_t(voice->frames) * 2);
        }))
        return nullptr;
    Buffer* buffer =
        plat::new_object<Buffer>(owner, flags, format, std::move(silence), std::move(voice));
    if (buffer == nullptr) return nullptr;
    bool added;
    {
        MixLock hold;
        added = mixer().add(buffer->voice_.get());
    }
    if (!added) {
        // The destructor gives back the reference to the owner too. It also calls the mixer's
        // remove, here for a voice that was not added.
        buffer->release();
        return nullptr;
    }
    return buffer;
}

Buffer::Buffer(Sound* owner, uint32_t flags, const WaveFormat& format, std::vector<uint8_t> bytes,
               std::unique_ptr<Voice> voice)
    : owner_(owner), flags_(flags), format_(format), bytes_(std::move(bytes)),
      voice_(std::move(voice)) {
    // Keeps the sound object, and with it the open output, alive as long as the buffer.
    owner_->add_ref();
}

// The voice leaves the mixer before its memory goes, which happens only after this body. The inner
// scope ends the lock before the owner's release, since that may be the last one and close the
// backend.
Buffer::~Buffer() {
    {
        MixLock hold;
        mixer().remove(voice_.get());
    }
    owner_->release();
}

uint32_t Buffer::release() {
    // Kept in a local because the object is gone after delete.
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

Result Buffer::lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
                    uint32_t* len2, uint32_t /*flags*/) {
    if (ptr1 == nullptr || len1 == nullptr) return kErrInvalidParam;
    *ptr1 = nullptr;
    *len1 = 0;
    if (ptr2 != nullptr) *ptr2 = nullptr;
    if (len2 != nullptr) *len2 = 0;
    const uint32_t total = size();
    if (offset >= total || bytes == 0 || bytes > total) return kErrInvalidParam;
    if (locked_) return kErrInvalidCall;
    if (plat::countdown_fails(faults().lock)) return kErrFail;
    // Splits the range at the buffer's end: with 100 bytes, offset 80 and 30 bytes asked, the
    // first part is 20 bytes and the second is 10 from the start. Without both second pointers the
    // range just ends at the buffer's end, and len1 says so.
    const uint32_t first = std::min(bytes, total - offset);
    *ptr1 = bytes_.data() + offset;
    *len1 = first;
    lock_ptr1_ = *ptr1;
    lock_ptr2_ = nullptr;
    if (first < bytes && ptr2 != nullptr && len2 != nullptr) {
        *ptr2 = bytes_.data();
        *len2 = bytes - first;
        lock_ptr2_ = *ptr2;
    }
    locked_ = true;
    return kOk;
}

Result Buffer::unlock(void* ptr1, uint32_t /*len1*/, void* ptr2, uint32_t /*len2*/) {
    if (!locked_) return kErrInvalidCall;
    // The wrapped part's pointer may be left null. A mismatch leaves the buffer locked, so the
    // caller can try again.
    if (ptr1 != lock_ptr1_ || (ptr2 != nullptr && ptr2 != lock_ptr2_)) return kErrInvalidParam;
    if (plat::countdown_fails(faults().unlock)) return kErrFail;
    locked_ = false;
    // The whole buffer is converted, whatever range was locked. This happens before the mixer lock
    // is taken, so mixing waits only for the swap; the old samples, now in pcm, are freed after
    // the lock is released.
    std::vector<int16_t> pcm;
    if (!convert_for_mix(format_, bytes_.data(), size(), &pcm)) return kErrOutOfMemory;
    MixLock hold;
    voice_->pcm.swap(pcm);
    voice_->frames = static_cast<uint32_t>(voice_->pcm.size() / 2);
    // The new samples may be fewer than before; the position must stay below the frame count.
    if (voice_->position >= voice_->frames) voice_->position = 0;
    return kOk;
}

Result Buffer::play(uint32_t reserved, uint32_t priority, uint32_t flags) {
    if (reserved != 0 || priority != 0) return kErrInvalidParam;
    MixLock hold;
    // The position is not touched, so playing resumes where stop left it. A repeated call can
    // still switch looping on or off.
    voice_->playing = true;
    voice_->looping = (flags & kPlayLooping) != 0;
    return kOk;
}

Result Buffer::stop() {
    MixLock hold;
    voice_->playing = false;
    return kOk;
}

Result Buffer::set_current_position(uint32_t position) {
    if (position >= size()) return kErrInvalidParam;
    // Bytes to source frames to mix frames, rounding down. For 16-bit mono at 22050, byte 2001 is
    // source frame 1000 and mix frame 2000. The product needs 64 bits.
    const uint64_t source_frame = position / format_.block_align;
    const uint64_t frame = source_frame * kMixRate / format_.samples_per_sec;
    MixLock hold;
    voice_->position = static_cast<uint32_t>(std::min<uint64_t>(frame, voice_->frames));
    // Rounding in the conversion can put a valid offset at the end of the mix; it then starts over
    // at 0.
    if (voice_->position >= voice_->frames) voice_->position = 0;
    return kOk;
}

Result Buffer::get_current_position(uint32_t* play, uint32_t* write) {
    uint32_t frame;
    {
        MixLock hold;
        frame = voice_->position;
    }
    const uint64_t source_frame = uint64_t(frame) * format_.samples_per_sec / kMixRate;
    // Capped below the size, then cut to a whole block. Rounding can return less than was set: at
    // 88200 samples per second, source frame 3 becomes mix frame 1, which reads back as 2.
    const uint64_t bytes = std::min<uint64_t>(source_frame * format_.block_align, size() - 1);
    const uint32_t at = static_cast<uint32_t>(bytes / format_.block_align * format_.block_align);
    if (play != nullptr) *play = at;
    if (write != nullptr) *write = at;
    return kOk;
}

Result Buffer::get_status(uint32_t* status) {
    if (status == nullptr) return kErrInvalidParam;
    MixLock hold;
    *status = (voice_->playing ? kStatusPlaying : 0) |
              (voice_->playing && voice_->looping ? kStatusLooping : 0);
    return kOk;
}

void Buffer::update_gains() {
    // Pan only attenuates the opposite side: volume -500 with pan 3000 gives left -3500 and right
    // -500. Both settings are stored apart, so changing one keeps the other. A sum can reach
    // -20000.
    const int32_t left = volume_ + std::min(0, -pan_);
    const int32_t right = volume_ + std::min(0, pan_);
    MixLock hold;
    voice_->gain_left = gain_from_hundredths(left);
    voice_->gain_right = gain_from_hundredths(right);
}

Result Buffer::set_pan(int32_t pan) {
    if ((flags_ & kBufferCtrlPan) == 0) return kErrControlUnavail;
    if (pan < kPanLeft || pan > kPanRight) return kErrInvalidParam;
    pan_ = pan;
    update_gains();
    return kOk;
}

Result Buffer::get_pan(int32_t* pan) {
    if ((flags_ & kBufferCtrlPan) == 0) return kErrControlUnavail;
    if (pan == nullptr) return kErrInvalidParam;
    *pan = pan_;
    return kOk;
}

Result Buffer::set_volume(int32_t volume) {
    if ((flags_ & kBufferCtrlVolume) == 0) return kErrControlUnavail;
    if (volume < kVolumeMin || volume > kVolumeMax) return kErrInvalidParam;
    volume_ = volume;
    update_gains();
    return kOk;
}

Result Buffer::get_volume(int32_t* volume) {
    if ((flags_ & kBufferCtrlVolume) == 0) return kErrControlUnavail;
    if (volume == nullptr) return kErrInvalidParam;
    *volume = volume_;
    return kOk;
}

// ---- Sound ------------------------------------------------------------------

Sound::~Sound() {
    // Each buffer holds a reference, so none is left when the output closes. Clearing the pointer
    // lets sound_create succeed again.
    backend::close();
    g_sound = nullptr;
}

uint32_t Sound::release() {
    const uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

Result Sound::set_cooperative_level(plat::Window* window, uint32_t level) {
    if (level < kCoopNormal || level > kCoopWritePrimary) return kErrInvalidParam;
    if (faults().cooperative_level) return kErrFail;
    window_ = window;
    level_ = level;
    return kOk;
}

Result Sound::create_sound_buffer(const BufferDesc* desc, Buffer** out, void* outer) {
    if (out == nullptr) return kErrInvalidParam;
    *out = nullptr;
    if (outer != nullptr || desc == nullptr || desc->size != kBufferDescSize)
        return kErrInvalidParam;
    // Level 0 means none was set, as set_cooperative_level accepts nothing below kCoopNormal.
    if (level_ == 0) return kErrPrioLevelNeeded;
    if ((desc->flags & kBufferPrimary) != 0 || desc->format == nullptr) return kErrInvalidParam;
    const WaveFormat format = *desc->format;
    if (!format_playable(format)) return kErrBadFormat;
    if (desc->buffer_bytes < kMinBufferBytes || desc->buffer_bytes > kMaxBufferBytes)
        return kErrInvalidParam;
    // Format and byte count have passed by now, so only the mixed length can refuse: 100000 bytes
    // of 8-bit mono at 100 per second last 1000 seconds, over the limit of 600.
    if (!buffer_refusal(format, desc->buffer_bytes).empty()) return kErrOutOfMemory;
    if (plat::countdown_fails(faults().create_buffer)) return kErrOutOfMemory;
    Buffer* buffer = Buffer::create(this, desc->flags, format, desc->buffer_bytes);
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
    g_sound = plat::new_object<Sound>();
    if (g_sound == nullptr) {
        // No Sound exists whose destructor would close the output, so it is closed here.
        backend::close();
        return kErrOutOfMemory;
    }
    *out = g_sound;
    return kOk;
}

}  // namespace snd
