// libFuzzer target: the headless runner's command line. The input is split
// at NUL bytes into arguments. Reading never ends the process; a refusal says
// why, and what is accepted holds only values the runner can run with.
#include "tools/headless/runner_options.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words(1, "sternhatz-headless");
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += char(data[i]);
        }
    }
    if (size > 0 && data[size - 1] != 0) words.push_back(word);
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);

    Options options;
    std::string error;
    if (!parse_options(int(words.size()), argv.data(), nullptr, &options, &error)) {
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
    return 0;
}
