/*
 * Carries one replay from its file to the player through g_replay, which the load fills, the mode
 * and setup functions read, and the start gives away. They must therefore run in that order, with
 * the start last. Without a replay file, load and setup do nothing, and the start begins a
 * recording if one is asked for.
 */
#include "tools/headless/runner_replay.h"

#include <utility>

#include "app/replay_state.h"
#include "platform/headless.h"
#include "platform/replay/replay.h"

namespace {
plat::replay::Replay g_replay;
}

bool runner_replay_load(const RunnerReplay& options, uint32_t* frames, std::string* error) {
    if (options.replay_file.empty()) return true;
    if (!plat::replay::load(options.replay_file.c_str(), &g_replay, error)) return false;
    // A file that loads can still fail here; *frames is set only after both tests passed.
    if (!replay_checks_valid(g_replay, error)) {
        *error = options.replay_file + ": " + *error;
        return false;
    }
    *frames = g_replay.end_frame;
    return true;
}

void runner_replay_mode(uint32_t* width, uint32_t* height) {
    *width = g_replay.header.mode_width;
    *height = g_replay.header.mode_height;
}

void runner_replay_setup(const RunnerReplay& options) {
    if (options.replay_file.empty()) return;
    const plat::replay::Header& header = g_replay.header;
    // The game chooses the recorded mode when it is the only one there is.
    if (header.mode_width != 0)
        plat::headless::config().graphics.adapters[0].modes = {
            {header.mode_width, header.mode_height, 60, gfx::kFmtR5G6B5}};
    plat::headless::config().input.controllers = header.joysticks;
    plat::headless::config().window.close_at_frame = 0;
}

bool runner_replay_start(const RunnerReplay& options, std::string* error) {
    if (!options.replay_file.empty()) {
        if (!plat::replay::verify(g_replay, replay_game_version(), replay_data_files(), error)) {
            *error = options.replay_file + ": " + *error;
            return false;
        }
        // The replay is moved out, so verify has to come first.
        plat::replay::play(std::move(g_replay), replay_state_check);
        // A moved-from object has unspecified contents, so it is replaced by a fresh one.
        g_replay = {};
        return true;
    }
    if (!options.record_file.empty()) return replay_record(options.record_file.c_str(), error);
    return true;
}
