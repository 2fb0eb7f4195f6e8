// Rate conversion for the mixer in the browser build, where SDL2 is not
// available: linear interpolation between neighbouring source frames.
#include <algorithm>

#include "platform/audio/mixer.h"
#include "platform/memory.h"

namespace snd {

bool resample_to_mix_rate(uint32_t rate, const int16_t* stereo, uint32_t frames,
                          std::vector<int16_t>* out) {
    out->clear();
    if (frames == 0 || rate == 0) return rate != 0;
    const uint64_t wanted =
        std::min<uint64_t>((uint64_t(frames) * kMixRate + rate - 1) / rate, kMaxMixFrames);
    if (!plat::try_allocate([&] { out->resize(size_t(wanted) * 2); })) return false;
    for (uint64_t i = 0; i < wanted; ++i) {
        // Output frame i lies between source frames a and a + 1, t / 2^32 of the way.
        const uint64_t scaled = i * rate;
        const uint32_t a = static_cast<uint32_t>(scaled / kMixRate);
        const uint32_t b = std::min(a + 1, frames - 1);
        const int64_t t = static_cast<int64_t>(((scaled % kMixRate) << 32) / kMixRate);
        for (int c = 0; c < 2; ++c) {
            const int64_t sa = stereo[2 * size_t(a) + c];
            const int64_t sb = stereo[2 * size_t(b) + c];
            (*out)[2 * i + c] = static_cast<int16_t>(sa + (((sb - sa) * t) >> 32));
        }
    }
    return true;
}

}  // namespace snd
