// Sound over DirectSound 8: the sound object is the default device's, each of
// the game's buffers a real secondary buffer with its volume and pan, filled
// through the buffer's own lock. The layer's rules for formats come first (the
// game tells the player why a sound was refused in the same words on every
// build); DirectSound's answers come back as they are, its result codes being
// the layer's.
#include <windows.h>
// mmsystem.h (the wave format) and dsound.h need windows.h before them, and
// dsound.h needs the wave format.
#include <mmsystem.h>
// (kept apart, so that sorting the includes keeps this order)
#include <dsound.h>

#include <cstring>

#include "platform/audio/audio.h"
#include "platform/memory.h"
#include "platform/window/win32/win32_window.h"

namespace snd {

static_assert(sizeof(WaveFormat) == sizeof(WAVEFORMATEX));
static_assert(kBufferStatic == DSBCAPS_STATIC && kBufferCtrlFrequency == DSBCAPS_CTRLFREQUENCY &&
              kBufferCtrlPan == DSBCAPS_CTRLPAN && kBufferCtrlVolume == DSBCAPS_CTRLVOLUME);
static_assert(kPlayLooping == DSBPLAY_LOOPING && kStatusPlaying == DSBSTATUS_PLAYING &&
              kStatusLooping == DSBSTATUS_LOOPING);
static_assert(kCoopNormal == DSSCL_NORMAL && kCoopPriority == DSSCL_PRIORITY &&
              kCoopExclusive == DSSCL_EXCLUSIVE && kCoopWritePrimary == DSSCL_WRITEPRIMARY);
static_assert(kErrNoDriver == DSERR_NODRIVER && kErrPrioLevelNeeded == DSERR_PRIOLEVELNEEDED &&
              kErrBadFormat == DSERR_BADFORMAT && kErrAllocated == DSERR_ALLOCATED);

namespace {

class DsSound final : public Sound {
public:
    explicit DsSound(IDirectSound8* device) : device_(device) {}
    ~DsSound() { device_->Release(); }
    IDirectSound8* device() const { return device_; }
    uint32_t refs = 1;
    bool level_set = false;

private:
    IDirectSound8* device_;
};

class DsBuffer final : public Buffer {
public:
    DsBuffer(DsSound* owner, IDirectSoundBuffer* native) : owner(owner), native(native) {
        ++owner->refs;
    }
    DsSound* owner;
    IDirectSoundBuffer* native;
    uint32_t refs = 1;
};

DsSound* g_sound = nullptr;  // the one sound object, while it exists

DsSound* ds(Sound* s) { return static_cast<DsSound*>(s); }
IDirectSoundBuffer* native(Buffer* b) { return static_cast<DsBuffer*>(b)->native; }

uint32_t release_sound(DsSound* s) {
    const uint32_t left = --s->refs;
    if (left == 0) {
        delete s;
        g_sound = nullptr;
    }
    return left;
}

}  // namespace

Result sound_create(const void* device, Sound** out, void* outer) {
    if (out == nullptr) return kErrInvalidParam;
    *out = nullptr;
    if (device != nullptr || outer != nullptr) return kErrInvalidParam;
    if (g_sound != nullptr) return kErrAllocated;
    IDirectSound8* native_device = nullptr;
    // Without a sound device (or a driver Windows can open) there is no sound
    // object: the game says so, as it does everywhere.
    if (FAILED(DirectSoundCreate8(nullptr, &native_device, nullptr))) return kErrNoDriver;
    g_sound = plat::new_object<DsSound>(native_device);
    if (g_sound == nullptr) {
        native_device->Release();
        return kErrOutOfMemory;
    }
    *out = g_sound;
    return kOk;
}

// ---- Sound -----------------------------------------------------------------

Result Sound::set_cooperative_level(plat::Window* window, uint32_t level) {
    const HRESULT hr =
        ds(this)->device()->SetCooperativeLevel(plat::win32::window_handle(window), level);
    if (SUCCEEDED(hr)) ds(this)->level_set = true;
    return hr;
}

Result Sound::create_sound_buffer(const BufferDesc* desc, Buffer** out, void* outer) {
    if (out == nullptr) return kErrInvalidParam;
    *out = nullptr;
    if (!ds(this)->level_set) return kErrPrioLevelNeeded;
    if (desc == nullptr || outer != nullptr || desc->size != kBufferDescSize ||
        desc->format == nullptr || (desc->flags & kBufferPrimary) != 0)
        return kErrInvalidParam;
    if (!buffer_refusal(*desc->format, desc->buffer_bytes).empty()) return kErrBadFormat;
    WAVEFORMATEX format;
    std::memcpy(&format, desc->format, sizeof format);
    format.cbSize = 0;
    DSBUFFERDESC native_desc{};
    native_desc.dwSize = sizeof native_desc;
    // The positions the game reads are where playing is.
    native_desc.dwFlags = desc->flags | DSBCAPS_GETCURRENTPOSITION2;
    native_desc.dwBufferBytes = desc->buffer_bytes;
    native_desc.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    if (HRESULT hr = ds(this)->device()->CreateSoundBuffer(&native_desc, &buffer, nullptr);
        FAILED(hr))
        return hr;
    DsBuffer* made = plat::new_object<DsBuffer>(ds(this), buffer);
    if (made == nullptr) {
        buffer->Release();
        return kErrOutOfMemory;
    }
    *out = made;
    return kOk;
}

uint32_t Sound::release() { return release_sound(ds(this)); }

// ---- Buffer ----------------------------------------------------------------

Result Buffer::lock(uint32_t offset, uint32_t bytes, void** ptr1, uint32_t* len1, void** ptr2,
                    uint32_t* len2, uint32_t flags) {
    if (ptr1 == nullptr || len1 == nullptr) return kErrInvalidParam;
    DWORD first = 0, second = 0;
    const HRESULT hr = native(this)->Lock(offset, bytes, ptr1, &first, ptr2,
                                          ptr2 != nullptr ? &second : nullptr, flags);
    *len1 = first;
    if (len2 != nullptr) *len2 = second;
    return hr;
}

Result Buffer::unlock(void* ptr1, uint32_t len1, void* ptr2, uint32_t len2) {
    return native(this)->Unlock(ptr1, len1, ptr2, len2);
}

Result Buffer::play(uint32_t reserved, uint32_t priority, uint32_t flags) {
    return native(this)->Play(reserved, priority, flags);
}

Result Buffer::stop() { return native(this)->Stop(); }

Result Buffer::set_current_position(uint32_t position) {
    return native(this)->SetCurrentPosition(position);
}

Result Buffer::get_current_position(uint32_t* play, uint32_t* write) {
    DWORD p = 0, w = 0;
    const HRESULT hr = native(this)->GetCurrentPosition(play ? &p : nullptr, write ? &w : nullptr);
    if (play != nullptr) *play = p;
    if (write != nullptr) *write = w;
    return hr;
}

Result Buffer::get_status(uint32_t* status) {
    if (status == nullptr) return kErrInvalidParam;
    DWORD s = 0;
    const HRESULT hr = native(this)->GetStatus(&s);
    *status = s;
    return hr;
}

Result Buffer::set_pan(int32_t pan) { return native(this)->SetPan(pan); }

Result Buffer::get_pan(int32_t* pan) {
    if (pan == nullptr) return kErrInvalidParam;
    LONG p = 0;
    const HRESULT hr = native(this)->GetPan(&p);
    *pan = p;
    return hr;
}

Result Buffer::set_volume(int32_t volume) { return native(this)->SetVolume(volume); }

Result Buffer::get_volume(int32_t* volume) {
    if (volume == nullptr) return kErrInvalidParam;
    LONG v = 0;
    const HRESULT hr = native(this)->GetVolume(&v);
    *volume = v;
    return hr;
}

uint32_t Buffer::release() {
    auto* b = static_cast<DsBuffer*>(this);
    const uint32_t left = --b->refs;
    if (left == 0) {
        b->native->Stop();
        b->native->Release();
        DsSound* owner = b->owner;
        delete b;
        release_sound(owner);
    }
    return left;
}

}  // namespace snd
