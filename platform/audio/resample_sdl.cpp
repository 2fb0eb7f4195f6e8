// Rate conversion for the mixer with SDL2's converter (the native builds).
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/mixer.h"
#include "platform/memory.h"

namespace snd {

bool resample_to_mix_rate(uint32_t rate, const int16_t* stereo, uint32_t frames,
                          std::vector<int16_t>* out) {
    out->clear();
    if (frames == 0) return true;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 2, int(rate), AUDIO_S16SYS, 2, int(kMixRate)) < 0)
        return false;
    cvt.len = int(frames * 4);
    // The converter works in place and needs len_mult times the room.
    std::vector<int16_t> work;
    if (!plat::try_allocate([&] { work.resize(size_t(frames) * 2 * size_t(cvt.len_mult)); }))
        return false;
    std::memcpy(work.data(), stereo, size_t(frames) * 4);
    cvt.buf = reinterpret_cast<Uint8*>(work.data());
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) return false;
    const size_t samples =
        size_t(cvt.needed ? cvt.len_cvt : cvt.len) / sizeof(int16_t) & ~size_t(1);
    const long kept = long(std::min(samples, size_t(kMaxMixFrames) * 2));
    return plat::try_allocate([&] { out->assign(work.begin(), work.begin() + kept); });
}

}  // namespace snd
