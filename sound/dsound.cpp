// The sound slots: one static buffer per effect, filled from its WAV file at
// start-up and restarted from the beginning whenever the effect fires.
#include "sound/dsound.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/frame_state.h"
#include "sound/wave.h"

snd::Sound* ds_object = nullptr;
snd::Buffer* sound_slots[kGeraeuschAnzahl] = {};
int32_t sound_starts[kGeraeuschAnzahl] = {};

namespace {

void Fehler(const char* text) { plat::message_box(game_window, text, "XXX"); }

bool slot_valid(int slot) { return slot >= 0 && slot < kGeraeuschAnzahl; }

}  // namespace

// The sound object must exist before any buffer can be made from it. Failures in the first two
// steps release everything here; a slot that cannot be filled ends the loop with the object and
// the earlier buffers still held, until DSound_Release.
int DSound_Init(plat::Window* window) {
    if (snd::failed(snd::sound_create(nullptr, &ds_object, nullptr))) {
        Fehler("DSound Fehler: DirectSoundCreate()");
        DSound_Release();
        return 0;
    }
    if (snd::failed(ds_object->set_cooperative_level(window, snd::kCoopNormal))) {
        Fehler("DSound Fehler: SetCooperativeLevel()");
        DSound_Release();
        return 0;
    }
    for (int slot = 0; slot < kGeraeuschAnzahl; ++slot) {
        char file_name[32];
        std::snprintf(file_name, sizeof file_name, "sound%d.wav", slot);
        if (!DSound_Puffer_erzeugen(file_name, slot)) return 0;
    }
    return 1;
}

// The file is read before the slot is touched, so an unreadable file leaves the slot's previous
// buffer in place. From then on this function owns samples and frees them on each path.
int DSound_Puffer_erzeugen(const char* file_name, int slot) {
    if (!slot_valid(slot)) return 0;
    snd::WaveFormat format{};
    uint32_t size = 0;
    uint8_t* samples = nullptr;
    if (!DSound_Wave_laden(file_name, &format, &size, &samples)) {
        Fehler("DSound Fehler: xxxDSound_Wave_laden()");
        return 0;
    }

    snd::BufferDesc desc{};
    desc.size = snd::kBufferDescSize;
    desc.flags = snd::kBufferStatic | snd::kBufferCtrlFrequency | snd::kBufferCtrlPan |
                 snd::kBufferCtrlVolume;
    desc.buffer_bytes = size;
    desc.reserved = 0;
    desc.format = &format;

    // A slot filled before (start-up run twice) gives up its old buffer.
    if (sound_slots[slot] != nullptr) {
        sound_slots[slot]->release();
        sound_slots[slot] = nullptr;
    }
    // Without a sound object the call is not made; the error code sends this case down the same
    // failure path.
    snd::Result r = ds_object ? ds_object->create_sound_buffer(&desc, &sound_slots[slot], nullptr)
                              : snd::kErrInvalidCall;
    if (snd::failed(r)) {
        std::free(samples);
        // The box says only which call failed; the player who dropped in
        // his own sound learns here which file and why.
        std::string grund = snd::buffer_refusal(format, size);
        // No objection to the format or size was found, so the result code has to supply the
        // reason.
        if (grund.empty())
            grund = r == snd::kErrOutOfMemory ? "not enough memory" : "the sound device refused it";
        std::fprintf(stderr, "%s: cannot be played: %s\n", file_name, grund.c_str());
        Fehler("DSound Fehler: CreateSoundBuffer()");
        return 0;
    }

    void* first = nullptr;
    uint32_t first_length = 0;
    r = sound_slots[slot]->lock(0, size, &first, &first_length, nullptr, nullptr, 0);
    if (snd::failed(r)) {
        std::free(samples);
        Fehler("DSound Fehler: Lock()");
        return 0;
    }
    // Copies the smaller of the two lengths, so neither block is overrun: 1000 bytes of samples
    // and a locked region of 800 give a copy of 800.
    std::memcpy(first, samples, first_length < size ? first_length : size);
    std::free(samples);

    r = sound_slots[slot]->unlock(first, first_length, nullptr, 0);
    if (snd::failed(r)) {
        Fehler("DSound Fehler: Unlock()");
        return 0;
    }
    return 1;
}

// A volume of -500 is 5 dB below full. The start is counted whatever play returns.
void DSound_abspielen(int slot, int32_t pan, int32_t volume) {
    if (!slot_valid(slot) || sound_slots[slot] == nullptr) return;
    snd::Buffer* buffer = sound_slots[slot];
    buffer->set_pan(pan);
    buffer->set_volume(volume);
    buffer->play(0, 0, 0);
    ++sound_starts[slot];
}

void DSound_stoppen(int slot) {
    if (!slot_valid(slot) || sound_slots[slot] == nullptr) return;
    sound_slots[slot]->stop();
    // Stopping alone keeps the play position, and the next start would resume in mid-sound.
    sound_slots[slot]->set_current_position(0);
}

// The stop has to come first: playing a buffer that is already running would not restart it.
void DSound_neu_abspielen(int slot, int32_t volume) {
    DSound_stoppen(slot);
    DSound_abspielen(slot, snd::kPanCenter, volume);
}

// Buffers go before the object that created them. Each pointer is cleared, so a second call does
// nothing and the play and stop functions treat the slots as empty.
void DSound_Release() {
    for (snd::Buffer*& buffer : sound_slots) {
        if (buffer != nullptr) {
            buffer->release();
            buffer = nullptr;
        }
    }
    if (ds_object != nullptr) {
        ds_object->release();
        ds_object = nullptr;
    }
}

void DSound_reset() {
    DSound_Release();
    // DSound_Release leaves the counters alone, so they are cleared here.
    for (int32_t& n : sound_starts) n = 0;
}
