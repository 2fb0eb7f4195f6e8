// SDL2 sound output: an audio device in the mix format with a short buffer,
// so a shot is heard within the frame it is fired (512 frames at 44100 Hz
// is 11.6 ms). SDL converts to the hardware's own format if it differs.
#include <SDL.h>

#include <cstdio>

#include "platform/audio/backend.h"
#include "platform/audio/soft/mixer.h"
#include "platform/window/sdl/sdl_window.h"

namespace snd::backend {

namespace {

SDL_AudioDeviceID g_device = 0;

void SDLCALL fill(void* /*userdata*/, Uint8* stream, int len) {
    mixer().mix(reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len / 4));
}

// The game's own box says only that DirectSoundCreate failed; a player needs
// to know why, and how to play all the same.
bool no_device() {
    std::fprintf(stderr,
                 "No audio device was found (%s); SDL_AUDIODRIVER=dummy plays without sound.\n",
                 SDL_GetError());
    return false;
}

}  // namespace

bool open() {
    if (g_device != 0) return true;
    if (!plat::sdl::ensure_init(SDL_INIT_AUDIO)) return no_device();
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(kMixRate);
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 512;
    want.callback = fill;
    SDL_AudioSpec have{};
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (g_device == 0) return no_device();
    SDL_PauseAudioDevice(g_device, 0);
    return true;
}

void close() {
    if (g_device == 0) return;
    SDL_CloseAudioDevice(g_device);
    g_device = 0;
}

void lock() {
    if (g_device != 0) SDL_LockAudioDevice(g_device);
}

void unlock() {
    if (g_device != 0) SDL_UnlockAudioDevice(g_device);
}

}  // namespace snd::backend
