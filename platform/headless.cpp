// The headless backend's one configuration and one reset.
#include "platform/headless.h"

#include "platform/audio/audio.h"
#include "platform/audio/soft/sound.h"
#include "platform/gfx/faults.h"
#include "platform/memory.h"

namespace plat::headless {

Config& config() {
    // Built on the first call, so it is ready however early it is used.
    static Config c;
    return c;
}

void reset() {
    // Assigning in place keeps references from config() valid; coming first, it lets the resets
    // below find the defaults.
    config() = Config{};
    detail::reset_window();
    detail::reset_graphics();
    detail::reset_frame_capture();
    detail::reset_input();
    detail::reset_audio_capture();
    gfx::faults() = gfx::Faults{};
    snd::faults() = snd::Faults{};
    plat::allocation_limit() = -1;
}

}  // namespace plat::headless
