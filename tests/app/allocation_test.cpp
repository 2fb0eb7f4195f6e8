// Steady play allocates nothing: a game played through the game's own WinMain
// over the headless backend (moving, firing lasers and rockets, enemies and
// explosions) takes no heap block per frame once it runs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "app/winmain.h"
#include "platform/headless.h"
#include "sim/schuesse.h"
#include "tests/support/busy_play.h"
#include "tests/support/headless_run.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}  // namespace

// Every heap block of the process is counted here.
void* operator new(size_t n) {
    ++g_allocations;
    if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return std::malloc(n == 0 ? 1 : n);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

constexpr uint32_t kCountFrom = 300, kCountTo = 1300;

struct Count {
    uint64_t at_start = 0, at_end = 0;
    int most_shots = 0;
};

void play(uint32_t frame, void* context) {
    Count& count = *static_cast<Count*>(context);
    testrun::hold_busy_play_keys(frame);
    if (frame < 10) return;
    if (shot_count > count.most_shots) count.most_shots = shot_count;
    if (frame == kCountFrom) count.at_start = g_allocations;
    if (frame == kCountTo) count.at_end = g_allocations;
}

TEST(Allocations, NoneInSteadyPlay) {
    testrun::ScratchDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    plat::headless::reset();

    Count count;
    plat::headless::add_frame_hook(play, &count);
    plat::headless::config().window.close_at_frame = kCountTo + 1;
    EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    plat::headless::reset();

    EXPECT_GT(count.at_start, 0u);
    EXPECT_GE(count.most_shots, 5) << "the game must be busy";
    EXPECT_EQ(count.at_end - count.at_start, 0u)
        << "heap allocations in " << (kCountTo - kCountFrom) << " frames";
    ASSERT_EQ(chdir("/"), 0);
}

}  // namespace
