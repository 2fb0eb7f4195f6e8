// Sound output in the browser: at the start of every frame's pump the shared
// mixer mixes the time that frame's clock step covers (the virtual clock's
// step, or the real time since the last pump), and the page plays it through
// WebAudio. Browsers start sound only after the player has pressed a key or
// clicked; until then the page drops what is mixed, so sounds still run
// their course in time.
#include <emscripten.h>

#include <algorithm>

#include "platform/audio/mixer.h"
#include "platform/window/web/web_page.h"

namespace snd {

namespace {

EM_JS(void, js_audio_open, (uint32_t rate), { Module.shell.audioOpen(rate); });
EM_JS(void, js_audio_close, (), { Module.shell.audioClose(); });
EM_JS(void, js_audio_play, (const int16_t* pcm, uint32_t frames),
      { Module.shell.audioPlay(HEAP16, pcm >> 1, frames); });

// At most this much is mixed at once, so a long stall (a hidden tab) does
// not flood the output.
constexpr uint32_t kMaxMsPerPump = 100;

struct Output {
    bool open = false;
    double ms_mixed = 0;
    uint64_t frames_mixed = 0;
    double last_pump = 0;
    int16_t chunk[1024 * 2];
};

Output& output() {
    static Output o;
    return o;
}

void on_frame(uint32_t /*frame*/, void* /*context*/) {
    Output& o = output();
    if (!o.open) return;
    const uint32_t step = plat::web::virtual_tick_step();
    const double now = emscripten_get_now();
    const double ms = step != 0 ? step : std::min<double>(now - o.last_pump, kMaxMsPerPump);
    o.last_pump = now;
    o.ms_mixed += ms;
    // Whole frames up to the new time; the fractions carry over.
    const uint64_t target = static_cast<uint64_t>(o.ms_mixed * kMixRate / 1000);
    while (o.frames_mixed < target) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(target - o.frames_mixed, 1024));
        mixer().mix(o.chunk, n);
        js_audio_play(o.chunk, n);
        o.frames_mixed += n;
    }
}

}  // namespace

namespace backend {

bool open() {
    Output& o = output();
    if (o.open) return true;
    o.open = true;
    o.ms_mixed = 0;
    o.frames_mixed = 0;
    o.last_pump = emscripten_get_now();
    js_audio_open(kMixRate);
    plat::web::set_frame_hook(on_frame, nullptr);
    return true;
}

void close() {
    Output& o = output();
    if (!o.open) return;
    o.open = false;
    plat::web::set_frame_hook(nullptr, nullptr);
    js_audio_close();
}

// Mixing happens on the game's own thread, between frames.
void lock() {}
void unlock() {}

}  // namespace backend
}  // namespace snd
