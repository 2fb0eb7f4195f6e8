// Each level can be won: a simple autopilot plays the whole game through the
// game's own WinMain over the headless backend. It steers under the nearest
// enemy above the ship, fires the laser all the time and rockets at the boss,
// and goes back to the middle when nothing is in sight. The same autopilot
// shows that every kernel level draws the game's frames exactly alike.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "app/replay_state.h"
#include "app/winmain.h"
#include "platform/gfx/soft/span.h"
#include "platform/headless.h"
#include "support/headless_run.h"
#include "tests/support/scoped_env.h"
#include "world/level.h"
#include "world/objekte.h"
#include "world/spieler.h"

namespace {

constexpr uint8_t kSpace = 0x39, kReturn = 0x1C, kTab = 0x0F, kLeft = 0xCB, kRight = 0xCD;
constexpr uint32_t kFrameLimit = 3 * 180 * 50;  // three minutes a level at 50 frames a second

bool is_enemy(const Objekt& o) {
    return o.kind == hunter || o.kind == drifter || o.kind == boss || o.kind == gunner;
}

struct Pilot {
    bool won = false;          // level 3's boss went down
    bool player_lost = false;  // the ship was destroyed
    int levels_reached = 0;
    uint32_t finished_at = 0;
};

// Runs at the start of every frame's pump, before the game reads its input.
void fly(uint32_t frame, void* context) {
    Pilot& pilot = *static_cast<Pilot*>(context);
    plat::headless::HeldInput& held = plat::headless::held_input();
    held = plat::headless::HeldInput{};
    if (pilot.finished_at != 0) return;
    if (frame == 1) {
        held.keys[kTab] = 0x80;
        return;
    }
    pilot.levels_reached = std::max(pilot.levels_reached, level_nr);
    const Objekt& p = Objekte[0];
    if (p.kind != player) {
        pilot.player_lost = true;
    } else if (level_nr == 3 && boss_slot >= 0 && Objekte[boss_slot].kind == explosion) {
        pilot.won = true;
    }
    if (pilot.won || pilot.player_lost || frame >= kFrameLimit) {
        pilot.finished_at = frame;
        plat::headless::config().window.close_at_frame = frame + 1;
        return;
    }

    const float px = p.pos.x + p.size_x / 2, pz = p.pos.z + p.size_z / 2;
    int target = -1;
    float best = 1e9f;
    for (int i = 1; i < kObjektAnzahl; ++i) {
        const Objekt& o = Objekte[i];
        if (!is_enemy(o) || o.pos.z + o.size_z < -10.6f || o.pos.z + o.size_z > p.pos.z) continue;
        const float dx = o.pos.x + o.size_x / 2 - px, dz = o.pos.z + o.size_z / 2 - pz;
        const float distance = std::sqrt(dx * dx + dz * dz);
        if (distance < best) best = distance, target = i;
    }
    const float goal = target >= 0 ? Objekte[target].pos.x + Objekte[target].size_x / 2 : 0.0f;
    bool right = px<goal - 0.05f, left = px> goal + 0.05f;
    // Never slide sideways into an enemy at the ship's own height.
    const float next_x = p.pos.x + (right ? 0.1f : -0.1f);
    for (int i = 1; i < kObjektAnzahl && (left || right); ++i) {
        const Objekt& o = Objekte[i];
        if (is_enemy(o) && o.pos.x < next_x + p.size_x + 0.05f &&
            o.pos.x + o.size_x > next_x - 0.05f && o.pos.z < p.pos.z + p.size_z + 0.3f &&
            o.pos.z + o.size_z > p.pos.z - 0.3f)
            left = right = false;
    }
    const bool at_boss = target >= 0 && Objekte[target].kind == boss && raketen > 0;
    held.keys[at_boss ? kReturn : kSpace] = 0x80;
    if (right) held.keys[kRight] = 0x80;
    if (left) held.keys[kLeft] = 0x80;
}

TEST(Autopilot, WinsAllThreeLevels) {
    testrun::ScratchDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    plat::headless::reset();
    // The smallest mode keeps the picture cheap; the game is the same.
    plat::headless::config().graphics.adapters[0].modes = {{640, 480, 60, gfx::kFmtR5G6B5}};

    Pilot pilot;
    plat::headless::add_frame_hook(fly, &pilot);
    plat::headless::config().window.close_at_frame = kFrameLimit + 2;
    // STERNHATZ_RECORD=/absolute/path records the game: this is how the
    // golden replay of tests/replay is made.
    std::string error;
    ASSERT_TRUE(replay_record_from_environment(&error)) << error;
    EXPECT_EQ(replay_end(WinMain(nullptr, nullptr, nullptr, 0)), 0);

    const std::string log = dir.read("Protokoll.txt");
    EXPECT_NE(log.find("lade Level 2\n"), std::string::npos);
    EXPECT_NE(log.find("lade Level 3\n"), std::string::npos);
    EXPECT_FALSE(pilot.player_lost) << "the ship was destroyed at frame " << pilot.finished_at;
    EXPECT_TRUE(pilot.won) << "reached level " << pilot.levels_reached << " by frame "
                           << pilot.finished_at;
    RecordProperty("finished_at_frame", static_cast<int>(pilot.finished_at));
    ASSERT_EQ(chdir("/"), 0);
}

// The frames a game showed, one FNV-1a hash of the back buffer each, taken
// at the start of the frame after it was presented.
struct Frames {
    Pilot pilot;
    std::vector<uint64_t> hashes;
    uint64_t seen = 0;

    void take() {
        if (plat::headless::present_count() == seen) return;
        seen = plat::headless::present_count();
        uint64_t h = 1469598103934665603ull;
        for (uint16_t p : plat::headless::frame_pixels()) h = (h ^ p) * 1099511628211ull;
        hashes.push_back(h);
    }
};

void fly_and_take(uint32_t frame, void* context) {
    Frames& frames = *static_cast<Frames*>(context);
    frames.take();
    fly(frame, &frames.pilot);
}

// The autopilot's first half minute at 1024 x 768 (shots, explosions, the head-up
// display), drawn with the span kernels of one level.
Frames play_half_a_minute(const char* level) {
    const testenv::Kept kept_spans("STERNHATZ_SPANS");
    setenv("STERNHATZ_SPANS", level, 1);
    testrun::ScratchDir dir;
    Frames frames;
    if (chdir(dir.path().c_str()) != 0) return frames;
    plat::headless::reset();
    plat::headless::config().graphics.adapters[0].modes = {{1024, 768, 60, gfx::kFmtR5G6B5}};
    plat::headless::add_frame_hook(fly_and_take, &frames);
    plat::headless::config().window.close_at_frame = 1500;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0) << level;
    frames.take();
    EXPECT_EQ(chdir("/"), 0);
    return frames;
}

// Every kernel level this processor has shows the game exactly as the plain
// loops draw it, frame for frame.
TEST(Autopilot, EveryKernelLevelShowsTheSameFrames) {
    namespace span = gfx::span;
    const Frames plain = play_half_a_minute(span::name(span::kScalar));
    ASSERT_GT(plain.hashes.size(), 1400u);
    for (int l = span::kSse2; l < span::kLevels; ++l) {
        if (span::kernels(span::Level(l)) == nullptr) continue;
        const char* level = span::name(span::Level(l));
        const Frames f = play_half_a_minute(level);
        size_t same = 0;
        while (same < f.hashes.size() && same < plain.hashes.size() &&
               f.hashes[same] == plain.hashes[same])
            ++same;
        EXPECT_EQ(f.hashes.size(), plain.hashes.size()) << level;
        EXPECT_EQ(same, plain.hashes.size()) << level << ": frame " << same << " differs";
    }
}

}  // namespace
