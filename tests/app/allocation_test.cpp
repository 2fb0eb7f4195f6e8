// The heap as the game sees it. Steady play allocates nothing: a game played
// through the game's own WinMain over the headless backend (moving, firing
// lasers and rockets, enemies and explosions) takes no heap block per frame
// once it runs. And a heap that has run dry makes the platform layer's calls
// answer with their failure codes, never with an exception.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "app/winmain.h"
#include "platform/audio/audio.h"
#include "platform/gfx/soft/device.h"
#include "platform/headless.h"
#include "platform/input/input.h"
#include "sim/schuesse.h"
#include "support/bmp_file.h"
#include "support/busy_play.h"
#include "support/headless_run.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
std::atomic<bool> g_heap_dry{false};  // every new fails while set
}  // namespace

// Every heap block of the process is counted here. The replacements take
// their blocks from malloc and give them back with free, which GCC cannot see
// through the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    ++g_allocations;
    if (!g_heap_dry)
        if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    ++g_allocations;
    return g_heap_dry ? nullptr : std::malloc(n == 0 ? 1 : n);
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

namespace {

// Runs call with every new of the process failing; the checks come after,
// since a failing check itself takes memory.
template <class Call>
auto with_dry_heap(Call call) {
    struct Dry {
        Dry() { g_heap_dry = true; }
        ~Dry() { g_heap_dry = false; }
    } dry;
    return call();
}

TEST(Allocations, DryHeapFailsTheLayersCallsByTheirCodes) {
    testrun::ScratchDir dir;
    plat::headless::reset();
    ASSERT_TRUE(write_bmp24(dir / "bild.bmp", 4, 2, std::vector<uint32_t>(8, 0x808080)));

    EXPECT_EQ(with_dry_heap([] { return gfx::graphics_create(gfx::kSdkVersion); }), nullptr);
    gfx::Device* device = nullptr;
    EXPECT_EQ(with_dry_heap([&] { return gfx::device_create(64, 48, &device); }),
              gfx::kErrOutOfMemory);
    EXPECT_EQ(device, nullptr);
    ASSERT_EQ(gfx::device_create(64, 48, &device), gfx::kOk);
    gfx::Surface* surface = nullptr;
    EXPECT_EQ(with_dry_heap([&] {
                  return device->create_offscreen_plain_surface(
                      8, 8, gfx::kFmtR5G6B5, gfx::kPoolDefault, &surface, nullptr);
              }),
              gfx::kErrOutOfMemory);
    gfx::Texture* texture = nullptr;
    const std::string bild = (dir / "bild.bmp").string();
    EXPECT_EQ(with_dry_heap([&] {
                  return gfx::texture_create_from_file(device, bild.c_str(), 0, 0, 0, 0,
                                                       gfx::kFmtUnknown, gfx::kPoolManaged, 0, 0,
                                                       0xFF000000, &texture);
              }),
              gfx::kErrOutOfMemory);
    EXPECT_EQ(with_dry_heap([&] { return device->present(nullptr, nullptr, nullptr, nullptr); }),
              gfx::kErrOutOfMemory);
    EXPECT_EQ(device->release(), 0u);

    snd::Sound* sound = nullptr;
    EXPECT_EQ(with_dry_heap([&] { return snd::sound_create(nullptr, &sound, nullptr); }),
              snd::kErrOutOfMemory);
    ASSERT_EQ(snd::sound_create(nullptr, &sound, nullptr), snd::kOk);
    ASSERT_EQ(sound->set_cooperative_level(nullptr, snd::kCoopNormal), snd::kOk);
    const snd::WaveFormat format{snd::kFormatPcm, 1, 22050, 44100, 2, 16, 0};
    snd::BufferDesc desc{snd::kBufferDescSize, snd::kBufferStatic, 64, 0, &format, {}};
    snd::Buffer* buffer = nullptr;
    EXPECT_EQ(with_dry_heap([&] { return sound->create_sound_buffer(&desc, &buffer, nullptr); }),
              snd::kErrOutOfMemory);
    ASSERT_EQ(sound->create_sound_buffer(&desc, &buffer, nullptr), snd::kOk);
    void* bytes = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(buffer->lock(0, 64, &bytes, &length, nullptr, nullptr, 0), snd::kOk);
    EXPECT_EQ(with_dry_heap([&] { return buffer->unlock(bytes, length, nullptr, 0); }),
              snd::kErrOutOfMemory);
    EXPECT_EQ(buffer->release(), 0u);
    EXPECT_EQ(sound->release(), 0u);

    inp::Input* input = nullptr;
    EXPECT_EQ(with_dry_heap([&] { return inp::input_create(nullptr, inp::kVersion, &input); }),
              inp::kErrOutOfMemory);
    ASSERT_EQ(inp::input_create(nullptr, inp::kVersion, &input), inp::kOk);
    inp::Device* keyboard = nullptr;
    EXPECT_EQ(with_dry_heap([&] {
                  return inp::input_create_device(input, inp::kGuidSysKeyboard, &keyboard);
              }),
              inp::kErrOutOfMemory);
    EXPECT_EQ(keyboard, nullptr);
    inp::input_release(input);
    plat::headless::reset();
}

}  // namespace
