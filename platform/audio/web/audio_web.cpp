// Sound output in the browser: when a frame's work is done, the shared mixer
// mixes what the page's output needs to last until the next frame and a
// margin beyond (the page keeps that queue on the audio thread and says how
// much is missing). A sound the frame started does not wait behind the
// queue: it is mixed on its own over the part of the queue the audio thread
// has not reached yet, so it is heard a few milliseconds later however long
// the margin. On the virtual clock it mixes that frame's clock step instead. When a frame is late
// and the queue runs low, the page has the mix topped up between frames. Browsers start sound only
// after the player has pressed a key or clicked; until then the page drops
// what is mixed by the clock, so sounds still run their course in time.
#include <emscripten.h>

#include <algorithm>

#include "platform/audio/backend.h"
#include "platform/audio/soft/mixer.h"
#include "platform/window/web/web_page.h"

namespace snd {

namespace {

EM_JS(void, js_audio_open, (uint32_t rate), { Module.shell.audioOpen(rate); });
EM_JS(void, js_audio_close, (), { Module.shell.audioClose(); });
EM_JS(void, js_audio_play, (const int16_t* pcm, uint32_t frames),
      { Module.shell.audioPlay(HEAP16, pcm >> 1, frames); });
// The frames the page's output needs now (to last until the next frame's mix,
// or for a top-up only its margin); -1 while it plays nothing.
EM_JS(int32_t, js_audio_wanted, (int top_up), { return Module.shell.audioWanted(top_up != 0); });
// How many frames at the end of the queue, at most max, a new sound can
// still be laid over: from a little ahead of where the audio thread plays.
EM_JS(int32_t, js_audio_room, (uint32_t max), { return Module.shell.audioRoom(max); });
EM_JS(void, js_audio_overlay, (const int16_t* pcm, uint32_t frames),
      { Module.shell.audioOverlay(HEAP16, pcm >> 1, frames); });

// At most this much is mixed at once, so a long stall (a hidden tab) does
// not flood the output.
constexpr uint32_t kMaxMsPerPump = 100;
// A new sound is laid over at most this much of the queue.
constexpr uint32_t kMaxOverlayFrames = 4096;

struct Output {
    bool open = false;
    double ms_mixed = 0;
    uint64_t frames_mixed = 0;
    double last_pump = 0;
    int16_t chunk[1024 * 2];
    int16_t overlay[kMaxOverlayFrames * 2];
};

Output& output() {
    static Output o;
    return o;
}

void mix(uint64_t frames) {
    Output& o = output();
    while (frames > 0) {
        const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, 1024));
        mixer().mix(o.chunk, n);
        js_audio_play(o.chunk, n);
        frames -= n;
    }
}

void on_frame(uint32_t /*frame*/, void* /*context*/) {
    Output& o = output();
    if (!o.open) return;
    const uint32_t step = plat::web::virtual_tick_step();
    const double now = emscripten_get_now();
    const double ms = step != 0 ? step : std::min<double>(now - o.last_pump, kMaxMsPerPump);
    o.last_pump = now;
    const int32_t wanted = step != 0 ? -1 : js_audio_wanted(0);
    if (wanted >= 0) {
        if (mixer().has_fresh()) {
            const int32_t room = js_audio_room(kMaxOverlayFrames);
            if (room > 0 && uint32_t(room) <= kMaxOverlayFrames) {
                mixer().mix_fresh(o.overlay, uint32_t(room));
                js_audio_overlay(o.overlay, uint32_t(room));
            }
        }
        mix(std::min<uint64_t>(uint64_t(wanted), kMaxMsPerPump * kMixRate / 1000));
        return;
    }
    o.ms_mixed += ms;
    // Whole frames up to the new time; the fractions carry over.
    const uint64_t target = static_cast<uint64_t>(o.ms_mixed * kMixRate / 1000);
    mix(target - std::min(target, o.frames_mixed));
    o.frames_mixed = std::max(target, o.frames_mixed);
}

}  // namespace

// The page calls this between frames when its queue runs low. Only on the
// real clock: on the virtual one the mix follows the frames alone.
extern "C" EMSCRIPTEN_KEEPALIVE void sternhatz_audio_top_up() {
    if (!output().open || plat::web::virtual_tick_step() != 0) return;
    const int32_t wanted = js_audio_wanted(1);
    if (wanted > 0) mix(std::min<uint64_t>(uint64_t(wanted), kMaxMsPerPump * kMixRate / 1000));
}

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
