// libFuzzer target: the replay reader on arbitrary text. A file it accepts
// (also one cut short) must write back, word for word, to a file that reads
// the same; a short accepted replay is then played against the game, which
// must end in step or with a desync, never a crash. The game plays in the
// folder of this executable, where the build puts its data files (without
// them every replay would be refused at its data check: the target stops
// with a message instead).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/replay_state.h"
#include "app/winmain.h"
#include "fuzz/fuzz_hilfen.h"
#include "math/rand.h"
#include "platform/headless.h"
#include "platform/replay/replay.h"

namespace {

std::string written(const plat::replay::Replay& replay) {
    const plat::replay::Header& h = replay.header;
    std::string text =
        "sternhatz-replay " + std::to_string(h.format) + "\ngame " + h.game_version + "\n";
    text += h.mode_width ? "mode " + std::to_string(h.mode_width) + " " +
                               std::to_string(h.mode_height) + "\n"
                         : "mode none\n";
    text += "joysticks " + std::to_string(h.joysticks) + "\n";
    size_t check = 0;
    for (const plat::replay::FrameLine& line : replay.frames) {
        while (check < replay.checks.size() && replay.checks[check].frame < line.frame) {
            text += "check " + std::to_string(replay.checks[check].frame) + " " +
                    replay.checks[check].words + "\n";
            ++check;
        }
        text += std::to_string(line.frame);
        for (uint32_t i = 0; i < line.event_count; ++i)
            text += " " + plat::replay::format_event(replay, replay.events[line.first_event + i]);
        text += "\n";
    }
    for (; check < replay.checks.size(); ++check)
        text += "check " + std::to_string(replay.checks[check].frame) + " " +
                replay.checks[check].words + "\n";
    // A cut-short file stays one: it has no end line.
    return replay.cut_short ? text : text + "end " + std::to_string(replay.end_frame) + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::replay::Replay replay;
    std::string error;
    if (!plat::replay::parse(std::string_view(reinterpret_cast<const char*>(data), size), &replay,
                             &error)) {
        if (error.empty()) std::abort();  // every refusal says why
        return 0;
    }
    plat::replay::Replay again;
    if (!plat::replay::parse(written(replay), &again, &error) || written(again) != written(replay))
        std::abort();
    if (replay.end_frame > 60 || replay.header.mode_width > 2048 ||
        replay.header.mode_height > 2048)
        return 0;

    // libFuzzer's own paths are relative to where it was started.
    static const std::filesystem::path heimat = std::filesystem::current_path();
    static const std::filesystem::path spielordner = [] {
        const std::filesystem::path bin = fuzzhilfe::programmordner();
        fuzzhilfe::daten_pruefen("replay_file", bin);
        return bin;
    }();
    if (chdir(spielordner.c_str()) != 0) std::abort();

    plat::headless::reset();
    rng::reset();
    if (replay.header.mode_width != 0)
        plat::headless::config().graphics.adapters[0].modes = {
            {replay.header.mode_width, replay.header.mode_height, 60, gfx::kFmtR5G6B5}};
    plat::headless::config().input.controllers = replay.header.joysticks;
    plat::replay::play(std::move(replay), replay_state_check);
    WinMain(nullptr, nullptr, nullptr, 0);
    plat::replay::finish();
    if (chdir(heimat.c_str()) != 0) std::abort();
    return 0;
}
