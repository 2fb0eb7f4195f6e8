// sternhatz-headless: runs the game's own WinMain over the headless backend,
// with a virtual clock, scripted input and audio into memory, and writes state
// dumps and screenshots of chosen frames.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/replay_state.h"
#include "app/winmain.h"
#include "base/frame_state.h"
#include "input/key_flags.h"
#include "platform/headless.h"
#include "platform/replay/replay.h"
#include "tools/headless/runner_io.h"
#include "tools/headless/runner_replay.h"
#include "tools/headless/runner_video.h"
#include "tools/headless/state_dump.h"

namespace {

// The runner's exit statuses; docs/headless-runner.md lists them.
enum ExitStatus : int {
    kExitOk = 0,            // the game ran to its end and every output was written
    kExitGameFailed = 1,    // the game did not start, or a frame failed
    kExitUsage = 2,         // bad command line or input script: nothing was run
    kExitOutputFailed = 3,  // an output could not be written, or its frame never came
    kExitDesync = 4,        // a replay's playback departed from its recording
    kExitCutShort = 5,      // a cut-short replay played in step up to its last check
};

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
    RunnerReplay replay;
    VideoOptions video;
    bool video_options_given = false;  // --video-scale or --video-frames
    std::string replay_conflict;       // an option a replay's own frames and input contradict
    bool help = false;
};

[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "sternhatz-headless: %s (--help lists the options)\n", message.c_str());
    std::exit(kExitUsage);
}

uint32_t parse_number(const std::string& text, const char* what) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        usage_error(std::string("bad ") + what + ": '" + text + "'");
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// "N:FILE"; frames count from 1.
std::pair<uint32_t, std::string> parse_frame_file(const std::string& text, const char* option) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size())
        usage_error(std::string(option) + " wants N:FILE, got '" + text + "'");
    const uint32_t frame = parse_number(text.substr(0, colon), "frame number");
    if (frame == 0) usage_error(std::string(option) + ": frames count from 1, got '" + text + "'");
    return {frame, text.substr(colon + 1)};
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

// One row per option: its name, the name of its value (none for a switch),
// its line in --help, and what it does to the options.
struct OptionRow {
    const char* name;
    const char* value;
    const char* help;
    void (*apply)(Options& options, const std::string& value);
};

const OptionRow kOptionTable[] = {
    {"--dir", "DIR", "the game's working directory: data files and Protokoll.txt (default: here)",
     [](Options& o, const std::string& v) { o.dir = v; }},
    {"--frames", "N", "the window is closed in frame N, N at least 1 (default 100)",
     [](Options& o, const std::string& v) {
         o.frames = parse_number(v, "frame count");
         if (o.frames == 0) usage_error("--frames must be at least 1");
     }},
    {"--tick-ms", "MS", "virtual milliseconds per frame (default 20)",
     [](Options& o, const std::string& v) { o.tick_ms = parse_number(v, "tick step"); }},
    {"--input", "FILE", "the input script (default: nothing held)",
     [](Options& o, const std::string& v) { o.input_file = v; }},
    {"--joystick", nullptr, "attach one game controller",
     [](Options& o, const std::string&) { o.joystick = true; }},
    {"--modes", "WxH[,WxH...]", "the display modes the adapter reports",
     [](Options& o, const std::string& v) { o.modes = parse_modes(v); }},
    {"--state", "N:FILE", "after frame N, write the game state to FILE (repeatable)",
     [](Options& o, const std::string& v) { o.states.insert(parse_frame_file(v, "--state")); }},
    {"--screenshot", "N:FILE", "after frame N's present, write the frame as a BMP (repeatable)",
     [](Options& o, const std::string& v) {
         o.screenshots.insert(parse_frame_file(v, "--screenshot"));
     }},
    {"--audio-out", "FILE", "record all sound played and write it as a WAV at the end",
     [](Options& o, const std::string& v) { o.audio_out = v; }},
    {"--record", "FILE", "record the run as a replay (also: STERNHATZ_RECORD=FILE)",
     [](Options& o, const std::string& v) { o.replay.record_file = v; }},
    {"--replay", "FILE", "play a replay: its clock, input, controllers, mode and end",
     [](Options& o, const std::string& v) { o.replay.replay_file = v; }},
    {"--video", "FILE",
     "with --replay: film it into FILE, .mkv (lossless), .webm (VP9, Opus) or .mp4 (H.264, AAC)",
     [](Options& o, const std::string& v) { o.video.path = v; }},
    {"--video-scale", "N", "each game pixel of the video becomes N x N pixels, 1 to 8 (default 1)",
     [](Options& o, const std::string& v) {
         o.video.scale = parse_number(v, "video scale");
         if (o.video.scale < 1 || o.video.scale > 8) usage_error("--video-scale wants 1 to 8");
     }},
    {"--video-frames", "FIRST:LAST", "film only the game frames FIRST to LAST",
     [](Options& o, const std::string& v) {
         const size_t colon = v.find(':');
         if (colon == std::string::npos)
             usage_error("--video-frames wants FIRST:LAST, got '" + v + "'");
         o.video.first = parse_number(v.substr(0, colon), "first frame");
         o.video.last = parse_number(v.substr(colon + 1), "last frame");
         if (o.video.first < 1 || o.video.last < o.video.first)
             usage_error("--video-frames wants 1 <= FIRST <= LAST, got '" + v + "'");
     }},
    {"--help", nullptr, "print this help and exit",
     [](Options& o, const std::string&) { o.help = true; }},
};

void print_usage(std::FILE* out) {
    std::fprintf(out,
                 "usage: sternhatz-headless [OPTION]...\n"
                 "Runs the game without a window, on a virtual clock, with scripted input.\n\n");
    for (const OptionRow& row : kOptionTable) {
        const std::string left =
            std::string(row.name) + (row.value ? std::string(" ") + row.value : "");
        std::fprintf(out, "  %-26s %s\n", left.c_str(), row.help);
    }
    std::fprintf(
        out,
        "\nexit status: %d the game ran to its end and every output was written;\n"
        "  %d the game did not start or a frame failed; %d bad command line or input\n"
        "  script, nothing run; %d an output could not be written or its frame never came;\n"
        "  %d a replay departed from its recording; %d a replay without its end line (the\n"
        "  recording game died) played in step up to its last check: \"cut short after\n"
        "  frame N\" on standard error\n",
        kExitOk, kExitGameFailed, kExitUsage, kExitOutputFailed, kExitDesync, kExitCutShort);
}

Options parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const OptionRow* row = nullptr;
        for (const OptionRow& r : kOptionTable)
            if (arg == r.name) row = &r;
        if (row == nullptr) usage_error("unknown option '" + arg + "'");
        if (row->value != nullptr && i + 1 >= argc) usage_error(arg + " needs a value");
        row->apply(options, row->value != nullptr ? argv[++i] : "");
        if (options.help) return options;
        if (arg == "--video-scale" || arg == "--video-frames") options.video_options_given = true;
        for (const char* name : {"--frames", "--input", "--joystick", "--modes", "--record"})
            if (arg == name) options.replay_conflict = arg;
    }
    if (!options.replay.replay_file.empty() && !options.replay_conflict.empty())
        usage_error(options.replay_conflict +
                    " does not go with --replay, which brings its own frames, "
                    "input, controllers and modes");
    if (options.video.path.empty() && options.video_options_given)
        usage_error("--video-scale and --video-frames go with --video FILE");
    if (!options.video.path.empty() && options.replay.replay_file.empty())
        usage_error("--video films a replay: it needs --replay FILE");
    if (options.replay.record_file.empty() && options.replay.replay_file.empty())
        if (const char* record = std::getenv("STERNHATZ_RECORD"))
            options.replay.record_file = record;
    return options;
}

// Output paths are taken relative to where the runner was started, before it
// changes into the game's directory.
std::string absolute(const std::string& path, const std::string& cwd) {
    if (path.empty() || path[0] == '/') return path;
    return cwd + "/" + path;
}

// What can be known before the run: the file's folder exists and the name is
// not a folder, and the frame can come before the window closes.
void check_output(const std::string& path, uint32_t frame, const Options& options,
                  const char* option) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(path);
    if (fs::is_directory(file, ec))
        usage_error(std::string(option) + ": '" + path + "' is a folder");
    if (!fs::is_directory(file.parent_path(), ec))
        usage_error(std::string(option) + ": no folder for '" + path + "'");
    if (frame > options.frames)
        usage_error(std::string(option) + ": frame " + std::to_string(frame) +
                    " comes after the last frame, " + std::to_string(options.frames));
}

struct Run {
    const Options* options;
    uint32_t last_frame = 0;  // the last frame that ended
    bool quit_key = false;    // the quit key was held in that frame
    bool output_failed = false;
};

void after_frame(void* context) {
    Run& run = *static_cast<Run*>(context);
    const Options& options = *run.options;
    const uint32_t frame = plat::headless::frame();
    run.last_frame = frame;
    run.quit_key = key_flags[kTasteEnde] != 0;
    // A video of a replay that departed stops where it departed.
    if (!options.video.path.empty() && plat::replay::desync().empty()) {
        uint32_t next_clock = 0;
        const bool has_next = plat::replay::clock_next(&next_clock);
        video_frame(frame, plat::replay::clock_peek(), has_next, next_clock);
    }
    auto states = options.states.equal_range(frame);
    for (auto it = states.first; it != states.second; ++it) {
        // Binary: a state dump has the same bytes on every system.
        std::FILE* out = std::fopen(it->second.c_str(), "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "sternhatz-headless: cannot write '%s': %s\n", it->second.c_str(),
                         std::strerror(errno));
            run.output_failed = true;
            continue;
        }
        write_state(out, frame);
        const bool written = !std::ferror(out);
        if (std::fclose(out) != 0 || !written) {
            std::fprintf(stderr, "sternhatz-headless: writing '%s' failed\n", it->second.c_str());
            run.output_failed = true;
        }
    }
    auto shots = options.screenshots.equal_range(frame);
    for (auto it = shots.first; it != shots.second; ++it)
        if (!runner_write_screenshot(it->second)) run.output_failed = true;
}

// Outputs of frames after the game's last one were never written.
void report_unreached(const std::multimap<uint32_t, std::string>& files, Run& run) {
    for (auto it = files.upper_bound(run.last_frame); it != files.end(); ++it) {
        std::fprintf(stderr,
                     "sternhatz-headless: the game ended after frame %u: frame %u never came, '%s' "
                     "not written\n",
                     run.last_frame, it->first, it->second.c_str());
        run.output_failed = true;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options = parse_options(argc, argv);
    if (options.help) {
        print_usage(stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? kExitOk : kExitUsage;
    }

    char cwd_buffer[4096];
    const std::string cwd = getcwd(cwd_buffer, sizeof cwd_buffer) ? cwd_buffer : ".";
    for (auto* files : {&options.states, &options.screenshots})
        for (auto& entry : *files) entry.second = absolute(entry.second, cwd);
    options.audio_out = absolute(options.audio_out, cwd);
    options.input_file = absolute(options.input_file, cwd);
    options.replay.record_file = absolute(options.replay.record_file, cwd);
    options.replay.replay_file = absolute(options.replay.replay_file, cwd);
    options.video.path = absolute(options.video.path, cwd);
    std::string error;
    // A replay says how many frames there are.
    if (!runner_replay_load(options.replay, &options.frames, &error)) usage_error(error);
    if (!options.replay.record_file.empty())
        check_output(options.replay.record_file, 0, options, "--record");
    for (const auto& [frame, path] : options.states) check_output(path, frame, options, "--state");
    for (const auto& [frame, path] : options.screenshots)
        check_output(path, frame, options, "--screenshot");
    if (!options.audio_out.empty()) check_output(options.audio_out, 0, options, "--audio-out");
    if (!options.video.path.empty()) check_output(options.video.path, 0, options, "--video");

    plat::headless::reset();
    plat::headless::Config& config = plat::headless::config();
    config.window.tick_step = options.tick_ms;
    config.window.close_at_frame = options.frames;
    plat::headless::set_message_boxes_to_stderr(true);
    if (!options.modes.empty()) config.graphics.adapters[0].modes = options.modes;

    if (!runner_setup_input(options.input_file, options.joystick, &error)) usage_error(error);
    runner_replay_setup(options.replay);  // after the input's reset
    runner_setup_audio(!options.audio_out.empty());
    uint32_t video_width = 0, video_height = 0;
    runner_replay_mode(&video_width, &video_height);

    if (!options.dir.empty() && chdir(options.dir.c_str()) != 0)
        usage_error("cannot change to directory '" + options.dir + "': " + std::strerror(errno));

    if (!runner_replay_start(options.replay, &error)) usage_error(error);
    if (!options.video.path.empty() &&
        !video_open(options.video, video_width, video_height, options.frames, &error)) {
        std::fprintf(stderr, "sternhatz-headless: %s\n", error.c_str());
        return kExitUsage;
    }

    Run run{&options};
    set_frame_end_hook(after_frame, &run);
    const int result = WinMain(nullptr, nullptr, nullptr, 0);
    set_frame_end_hook(nullptr, nullptr);
    const plat::replay::Outcome replay = plat::replay::finish();
    if (!video_close(&error)) {
        std::fprintf(stderr, "sternhatz-headless: %s\n", error.c_str());
        run.output_failed = true;
    }
    if (replay.cut_short)
        std::fprintf(stderr, "sternhatz-headless: %s is %s\n", options.replay.replay_file.c_str(),
                     replay.message.c_str());
    else if (!replay.message.empty())
        std::fprintf(stderr, "%s\n", replay.message.c_str());
    if (replay.desync) return kExitDesync;

    // The game ends well when the window closes in the last frame or the
    // player quits; any other end is a failure the log names.
    bool game_failed = false;
    if (run.last_frame == 0) {
        std::fprintf(stderr, "sternhatz-headless: the game did not start (see Protokoll.txt)\n");
        game_failed = true;
    } else if (run.last_frame < options.frames && !run.quit_key && !replay.cut_short) {
        std::fprintf(stderr,
                     "sternhatz-headless: the game failed in frame %u (see Protokoll.txt)\n",
                     run.last_frame);
        game_failed = true;
    } else if (result != 0) {
        std::fprintf(stderr, "sternhatz-headless: the game ended with %d\n", result);
        game_failed = true;
    }
    report_unreached(options.states, run);
    report_unreached(options.screenshots, run);
    if (!options.audio_out.empty() && !runner_write_audio(options.audio_out)) {
        std::fprintf(stderr, "sternhatz-headless: cannot write '%s'\n", options.audio_out.c_str());
        run.output_failed = true;
    }
    if (game_failed) return kExitGameFailed;
    if (run.output_failed || !replay.ok) return kExitOutputFailed;
    return replay.cut_short ? kExitCutShort : kExitOk;
}
