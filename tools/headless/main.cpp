// sternhatz-headless: runs the game's own WinMain over the headless backend,
// with a virtual clock, scripted input and audio into memory, and writes state
// dumps and screenshots of chosen frames.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "platform/headless.h"
#include "tools/headless/runner_io.h"
#include "tools/headless/state_dump.h"

namespace {

struct Options {
    std::string dir;
    uint32_t frames = 100;
    uint32_t tick_ms = 20;
    std::string input_file;
    bool joystick = false;
    std::vector<gfx::DisplayMode> modes;
    std::multimap<uint32_t, std::string> states;
    std::multimap<uint32_t, std::string> screenshots;
    std::string audio_out;
};

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "sternhatz-headless: %s\n", message.c_str());
    std::exit(2);
}

uint32_t parse_number(const std::string& text, const char* what) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        usage_error(std::string("bad ") + what + ": '" + text + "'");
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// "N:FILE"
std::pair<uint32_t, std::string> parse_frame_file(const std::string& text, const char* option) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size())
        usage_error(std::string(option) + " wants N:FILE, got '" + text + "'");
    return {parse_number(text.substr(0, colon), "frame number"), text.substr(colon + 1)};
}

std::vector<gfx::DisplayMode> parse_modes(const std::string& text) {
    std::vector<gfx::DisplayMode> modes;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        const std::string item = text.substr(start, comma - start);
        const size_t x = item.find('x');
        if (x == std::string::npos) usage_error("bad mode '" + item + "', want WxH");
        modes.push_back({parse_number(item.substr(0, x), "mode width"),
                         parse_number(item.substr(x + 1), "mode height"), 60, gfx::kFmtR5G6B5});
        start = comma + 1;
    }
    return modes;
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--dir") options.dir = value();
        else if (arg == "--frames") options.frames = parse_number(value(), "frame count");
        else if (arg == "--tick-ms") options.tick_ms = parse_number(value(), "tick step");
        else if (arg == "--input") options.input_file = value();
        else if (arg == "--joystick") options.joystick = true;
        else if (arg == "--modes") options.modes = parse_modes(value());
        else if (arg == "--state") options.states.insert(parse_frame_file(value(), "--state"));
        else if (arg == "--screenshot") options.screenshots.insert(parse_frame_file(value(), "--screenshot"));
        else if (arg == "--audio-out") options.audio_out = value();
        else usage_error("unknown option '" + arg + "'");
    }
    return options;
}

struct Run {
    const Options* options;
};

void after_frame(void* context) {
    const Options& options = *static_cast<Run*>(context)->options;
    const uint32_t frame = plat::headless::frame();
    auto states = options.states.equal_range(frame);
    for (auto it = states.first; it != states.second; ++it) {
        std::FILE* out = std::fopen(it->second.c_str(), "w");
        if (out == nullptr) {
            std::fprintf(stderr, "sternhatz-headless: cannot write '%s': %s\n", it->second.c_str(),
                         std::strerror(errno));
            continue;
        }
        write_state(out, frame);
        std::fclose(out);
    }
    auto shots = options.screenshots.equal_range(frame);
    for (auto it = shots.first; it != shots.second; ++it) runner_write_screenshot(it->second);
}

// Output paths are taken relative to where the runner was started, before it
// changes into the game's directory.
std::string absolute(const std::string& path, const std::string& cwd) {
    if (path.empty() || path[0] == '/') return path;
    return cwd + "/" + path;
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);

    char cwd_buffer[4096];
    const std::string cwd = getcwd(cwd_buffer, sizeof cwd_buffer) ? cwd_buffer : ".";
    for (auto* files : {&options.states, &options.screenshots})
        for (auto& entry : *files) entry.second = absolute(entry.second, cwd);
    options.audio_out = absolute(options.audio_out, cwd);
    options.input_file = absolute(options.input_file, cwd);

    plat::headless::reset();
    plat::headless::Config& config = plat::headless::config();
    config.window.tick_step = options.tick_ms;
    config.window.close_at_frame = options.frames;
    plat::headless::set_message_boxes_to_stderr(true);
    if (!options.modes.empty()) config.graphics.adapters[0].modes = options.modes;

    std::string error;
    if (!runner_setup_input(options.input_file, options.joystick, &error)) usage_error(error);
    runner_setup_audio(!options.audio_out.empty());

    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0)
        usage_error("cannot change to directory '" + options.dir + "': " + std::strerror(errno));

    Run run{&options};
    set_frame_end_hook(after_frame, &run);
    const int result = WinMain(nullptr, nullptr, nullptr, 0);
    set_frame_end_hook(nullptr, nullptr);

    if (!options.audio_out.empty()) runner_write_audio(options.audio_out);
    return result;
}
