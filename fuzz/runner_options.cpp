// libFuzzer target: the headless runner's command line. The input is split
// at NUL bytes into arguments. Reading never ends the process; a refusal says
// why, and what is accepted holds only values the runner can run with.
#include "tools/headless/runner_options.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_hilfen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzhilfe::Befehlszeile zeile("sternhatz-headless", data, size);

    Options options;
    std::string error;
    if (!parse_options(zeile.argc(), zeile.argv.data(), nullptr, &options, &error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    if (options.help) return 0;
    if (options.frames == 0 || options.tick_ms > 999999999u) std::abort();
    for (const auto* files : {&options.states, &options.screenshots})
        for (const auto& [frame, path] : *files)
            if (frame == 0 || path.empty()) std::abort();
    for (const gfx::DisplayMode& mode : options.modes)
        if (mode.width > 999999999u || mode.height > 999999999u) std::abort();
    if (!options.replay.replay_file.empty() && !options.replay_conflict.empty()) std::abort();
    // A video films a replay, at a scale it can make, over frames that come in order.
    const VideoOptions& video = options.video;
    if (!video.path.empty() && options.replay.replay_file.empty()) std::abort();
    if (video.scale < 1 || video.scale > 8 || video.first < 1 || video.last < video.first)
        std::abort();
    return 0;
}
