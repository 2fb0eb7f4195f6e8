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
#include "platform/file/file.h"
#include "platform/headless.h"
#include "platform/replay/replay.h"
#include "tools/headless/runner_io.h"
#include "tools/headless/runner_options.h"
#include "tools/headless/runner_replay.h"
#include "tools/headless/runner_video.h"
#include "tools/headless/state_dump.h"

namespace {

// Ends the process, so the parsers can call it in the middle of their work without returning an
// error value. It is called only ahead of WinMain, which keeps the promise of kExitUsage that
// nothing was run.
[[noreturn]] void usage_error(const std::string& message) {
    std::fprintf(stderr, "sternhatz-headless: %s (--help lists the options)\n", message.c_str());
    std::exit(kExitUsage);
}

// Output paths are taken relative to where the runner was started, before it
// changes into the game's directory.
std::string absolute(const std::string& path, const std::string& cwd) {
    // An empty path must stay empty, because main reads it as "not asked for". Started in /work,
    // "out/a.bmp" becomes "/work/out/a.bmp".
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
    // Outputs are regular files: a pipe would hold the run until someone
    // reads it, and a link could point anywhere.
    const fs::file_status status = fs::symlink_status(file, ec);
    if (fs::is_symlink(status))
        usage_error(std::string(option) + ": '" + path +
                    "' is a symbolic link, which the runner does not write through");
    if (fs::exists(status) && !fs::is_regular_file(status))
        usage_error(std::string(option) + ": '" + path +
                    "' is not a regular file (a pipe, a socket or a device)");
    if (!fs::is_directory(file.parent_path(), ec))
        usage_error(std::string(option) + ": no folder for '" + path + "'");
    if (frame > options.frames)
        usage_error(std::string(option) + ": frame " + std::to_string(frame) +
                    " comes after the last frame, " + std::to_string(options.frames));
}

// What the frame hook leaves behind for main, which works out the exit status from it once WinMain
// has returned.
struct Run {
    const Options* options;
    // Stays 0 if no frame ended, which main takes to mean that the game never started.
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
    auto states = options.states.equal_range(frame);
    for (auto it = states.first; it != states.second; ++it) {
        // Binary: a state dump has the same bytes on every system.
        std::FILE* out = plat::file_open_write(it->second.c_str());
        if (out == nullptr) {
            std::fprintf(stderr, "sternhatz-headless: cannot write '%s': %s\n", it->second.c_str(),
                         plat::file_error_text(errno, true).c_str());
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
    // A video of a replay that departed stops where it departed.
    if (!options.video.path.empty() && plat::replay::desync().empty()) {
        uint32_t next_clock = 0;
        const bool has_next = plat::replay::clock_next(&next_clock);
        video_frame(frame, plat::replay::clock_peek(), has_next, next_clock);
    }
}

// Outputs of frames after the game's last one were never written.
void report_unreached(const std::multimap<uint32_t, std::string>& files, Run& run) {
    // upper_bound skips the last frame itself, whose files after_frame has already handled. With
    // files for frames 10, 40 and 90 and a game that ended after 40, only 90 is reported.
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
    Options options;
    std::string error;
    if (!parse_options(argc, argv, std::getenv("STERNHATZ_RECORD"), &options, &error))
        usage_error(error);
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
