// Surfaces, state and the device's own calls (no drawing).
#include <cstring>
#include <functional>
#include <utility>

#include "gfx_fixture.h"
#include "platform/headless.h"
#include "tests/support/out_of_memory.h"

using namespace gfx_test;

// Besides the format and the pitch, this pins down the lock rules: one lock at a time, one unlock
// per lock, and writes through the lock land in the buffer that px() reads.
TEST_F(DeviceTest, BackBufferIsLockableR5G6B5WithBytePitch) {
    gfx::Surface* bb = nullptr;
    ASSERT_EQ(dev->get_back_buffer(0, 0, 0, &bb), gfx::kOk);
    gfx::SurfaceDesc desc{};
    ASSERT_EQ(bb->get_desc(&desc), gfx::kOk);
    EXPECT_EQ(desc.format, gfx::kFmtR5G6B5);
    EXPECT_EQ(desc.width, W);
    EXPECT_EQ(desc.height, H);

    gfx::LockedRect lr{};
    ASSERT_EQ(bb->lock_rect(&lr, nullptr, 0), gfx::kOk);
    // Two bytes per pixel and no padding at the end of a row.
    EXPECT_EQ(lr.pitch, int32_t(W * 2));
    EXPECT_EQ(bb->lock_rect(&lr, nullptr, 0), gfx::kErrInvalidCall);  // already locked
    // The pitch counts bytes but the pointer steps in 16-bit pixels, so it is halved: this is
    // column 3 of row 2, read back below as px(3, 2).
    static_cast<uint16_t*>(lr.bits)[3 + 2 * (lr.pitch / 2)] = 0xBEEF;
    ASSERT_EQ(bb->unlock_rect(), gfx::kOk);
    EXPECT_EQ(bb->unlock_rect(), gfx::kErrInvalidCall);
    EXPECT_EQ(px(3, 2), 0xBEEF);

    // The back buffer outlives the device while a reference is held.
    dev->release();
    dev = nullptr;
    EXPECT_EQ(bb->get_desc(&desc), gfx::kOk);
    // release() returns the references left, so 0 shows that the device kept none of its own on
    // the surface.
    EXPECT_EQ(bb->release(), 0u);
}

TEST_F(DeviceTest, InitialStateAndViewport) {
    // Drawing code that never sets one of these states depends on its start value, so a changed
    // default changes the picture without any call failing.
    const auto& s = dev->state();
    EXPECT_EQ(s.lighting, 1u);
    EXPECT_EQ(s.ambient, 0u);
    EXPECT_EQ(s.cull_mode, gfx::kCullCcw);
    EXPECT_EQ(s.z_enable, gfx::kZTrue);
    EXPECT_EQ(s.alpha_blend, 0u);
    EXPECT_EQ(s.src_blend, gfx::kBlendOne);
    EXPECT_EQ(s.dest_blend, gfx::kBlendZero);
    EXPECT_EQ(s.color_op, gfx::kTopModulate);
    EXPECT_EQ(s.alpha_op, gfx::kTopSelectArg1);
    // View and world are equal byte for byte, so the two elements of world checked next hold for
    // view too.
    EXPECT_EQ(std::memcmp(&s.view, &s.world, sizeof s.view), 0);
    EXPECT_EQ(s.world.m[0][0], 1.0f);
    EXPECT_EQ(s.world.m[3][0], 0.0f);

    gfx::Viewport vp{};
    // Without a set_viewport call the viewport covers the whole back buffer and the full depth
    // range.
    ASSERT_EQ(dev->get_viewport(&vp), gfx::kOk);
    EXPECT_EQ(vp.width, W);
    EXPECT_EQ(vp.height, H);
    EXPECT_EQ(vp.min_z, 0.0f);
    EXPECT_EQ(vp.max_z, 1.0f);

    gfx::DisplayMode mode{};
    ASSERT_EQ(dev->get_display_mode(0, &mode), gfx::kOk);
    EXPECT_EQ(mode.width, W);
    EXPECT_EQ(mode.height, H);
    EXPECT_EQ(mode.format, gfx::kFmtR5G6B5);
}

TEST_F(DeviceTest, ClearFillsColourAndDepth) {
    dev->clear(0, nullptr, gfx::kClearTarget | gfx::kClearZBuffer, 0xFF00FF00, 0.5f, 0);
    // Full green is 63 in six bits, and 63 << 5 is 0x07E0.
    EXPECT_EQ(px(0, 0), 0x07E0);
    EXPECT_EQ(px(W - 1, H - 1), 0x07E0);
    // Depth is kept in 16 bits and rounded: 0.5 * 65535 is 32767.5, stored as 32768.
    EXPECT_EQ(depth(5, 5), 32768);
    // White is passed as the colour but kClearTarget is missing, so the colour must be ignored.
    dev->clear(0, nullptr, gfx::kClearZBuffer, 0xFFFFFFFF, 1.0f, 0);
    EXPECT_EQ(px(5, 5), 0x07E0);  // colour kept
    EXPECT_EQ(depth(5, 5), 0xFFFF);
    // The order is left, top, right, bottom, with right and bottom outside the area: columns 2 and
    // 3 from row 3 down turn white, while column 4 and row 2 stay green.
    const int32_t rect[4] = {2, 3, 4, 100};  // clipped to the surface
    dev->clear(1, rect, gfx::kClearTarget, 0xFFFFFFFF, 1.0f, 0);
    EXPECT_EQ(px(2, 3), 0xFFFF);
    EXPECT_EQ(px(3, H - 1), 0xFFFF);
    EXPECT_EQ(px(4, 3), 0x07E0);
    EXPECT_EQ(px(2, 2), 0x07E0);
}

TEST_F(DeviceTest, OffscreenSurfaces) {
    gfx::Surface* s = reinterpret_cast<gfx::Surface*>(1);
    ASSERT_EQ(
        dev->create_offscreen_plain_surface(3, 2, gfx::kFmtR5G6B5, gfx::kPoolDefault, &s, nullptr),
        gfx::kOk);
    gfx::SurfaceDesc d{};
    s->get_desc(&d);
    EXPECT_EQ(d.width, 3u);
    EXPECT_EQ(d.height, 2u);
    EXPECT_EQ(s->release(), 0u);

    // An empty size or another format is an invalid call; a size too big to hold counts as memory
    // running out. 60000 x 60000 at two bytes is 7,200,000,000 bytes, more than 32 bits can count,
    // so a size worked out in 32 bits would wrap to a smaller one and seem to fit.
    struct Case {
        uint32_t w, h;
        gfx::Format f;
        gfx::Result expected;
    } cases[] = {
        {0, 10, gfx::kFmtR5G6B5, gfx::kErrInvalidCall},
        {10, 10, gfx::kFmtX8R8G8B8, gfx::kErrInvalidCall},
        {0xFFFFFFFFu, 10, gfx::kFmtR5G6B5, gfx::kErrOutOfMemory},  // a negative BMP height
        {60000, 60000, gfx::kFmtR5G6B5, gfx::kErrOutOfMemory},
    };
    for (const Case& c : cases) {
        // Starts as a pointer that is not null, so the null found afterwards must have been
        // written by the failing call.
        s = reinterpret_cast<gfx::Surface*>(1);
        EXPECT_EQ(
            dev->create_offscreen_plain_surface(c.w, c.h, c.f, gfx::kPoolDefault, &s, nullptr),
            c.expected)
            << c.w << "x" << c.h;
        EXPECT_EQ(s, nullptr);
    }
}

TEST_F(DeviceTest, FaultFlagsFailTheirCalls) {
    gfx::Surface* bb = nullptr;
    // Fetched before the faults are set, because the surface is needed to try its own calls.
    dev->get_back_buffer(0, 0, 0, &bb);
    gfx::SurfaceDesc desc{};
    gfx::LockedRect lr{};
    gfx::Viewport vp{};

    gfx::faults().surface_get_desc = true;
    gfx::faults().surface_lock = true;
    gfx::faults().get_viewport = true;
    gfx::faults().draw_primitive = true;
    // This one holds the result to return instead of a plain switch, so the caller's handling of
    // different codes can be tried.
    gfx::faults().create_surface = gfx::kErrOutOfVideoMemory;
    EXPECT_TRUE(gfx::failed(bb->get_desc(&desc)));
    EXPECT_TRUE(gfx::failed(bb->lock_rect(&lr, nullptr, 0)));
    EXPECT_TRUE(gfx::failed(dev->get_viewport(&vp)));
    EXPECT_EQ(draw(quad(0, 0, 8, 8)), gfx::kErrFail);
    // The failed draw has left the pixel untouched.
    EXPECT_EQ(px(2, 2), 0);
    gfx::Surface* s = nullptr;
    EXPECT_EQ(
        dev->create_offscreen_plain_surface(4, 4, gfx::kFmtR5G6B5, gfx::kPoolDefault, &s, nullptr),
        gfx::kErrOutOfVideoMemory);
    EXPECT_EQ(s, nullptr);

    // Clears every fault at once, so the device creation below can fail only through its own
    // switch.
    gfx::faults() = gfx::Faults{};
    gfx::faults().create_device = true;
    gfx::Device* d2 = reinterpret_cast<gfx::Device*>(1);
    EXPECT_TRUE(gfx::failed(gfx::device_create(8, 8, &d2)));
    EXPECT_EQ(d2, nullptr);
    bb->release();
}

TEST_F(DeviceTest, DeviceCreationRefusesBadSizes) {
    // No width, no height, and a width beyond what the device accepts; each has to leave the
    // pointer null.
    for (auto [w, h] : {std::pair<uint32_t, uint32_t>{0, 10}, {10, 0}, {100000, 10}}) {
        gfx::Device* d = nullptr;
        EXPECT_TRUE(gfx::failed(gfx::device_create(w, h, &d))) << w << "x" << h;
        EXPECT_EQ(d, nullptr);
    }
}

TEST_F(DeviceTest, ScenesPairAndDrawingNeedsAScene) {
    // No scene is open yet, so there is nothing to end.
    EXPECT_EQ(dev->end_scene(), gfx::kErrInvalidCall);
    const auto q = quad(0, 0, 8, 8);
    EXPECT_EQ(dev->draw_primitive_up(gfx::kPtTriangleList, 2, q.data(), 32), gfx::kErrInvalidCall);
    EXPECT_EQ(px(2, 2), 0);
    ASSERT_EQ(dev->begin_scene(), gfx::kOk);
    // The refused second begin leaves the first scene open, as the draw after it shows by
    // succeeding.
    EXPECT_EQ(dev->begin_scene(), gfx::kErrInvalidCall);
    EXPECT_EQ(dev->draw_primitive_up(gfx::kPtTriangleList, 2, q.data(), 32), gfx::kOk);
    // Null vertices and a stride of 16 instead of 32 are both refused, and neither ends the scene:
    // end_scene still succeeds.
    EXPECT_EQ(dev->draw_primitive_up(gfx::kPtTriangleList, 2, nullptr, 32), gfx::kErrInvalidCall);
    EXPECT_EQ(dev->draw_primitive_up(gfx::kPtTriangleList, 2, q.data(), 16), gfx::kErrInvalidCall);
    EXPECT_EQ(dev->end_scene(), gfx::kOk);
    // Scenes come several to a frame, and the back buffer can be locked between them.
    gfx::Surface* bb = nullptr;
    dev->get_back_buffer(0, 0, 0, &bb);
    gfx::LockedRect lr{};
    EXPECT_EQ(bb->lock_rect(&lr, nullptr, 0), gfx::kOk);
    EXPECT_EQ(bb->unlock_rect(), gfx::kOk);
    bb->release();
    EXPECT_EQ(dev->begin_scene(), gfx::kOk);
    EXPECT_EQ(dev->end_scene(), gfx::kOk);
}

TEST_F(DeviceTest, TextureStaysAliveWhileSet) {
    gfx::Texture* t = make_texture(1, 1, {0xFFFFFFFF});
    dev->set_texture(0, t);
    // One reference from making the texture and one from set_texture make two; giving up the
    // test's own leaves one.
    EXPECT_EQ(t->release(), 1u);  // the device still holds it
    // With lighting off the white texel arrives unchanged, so 0xFFFF shows that the texture was
    // still readable.
    dev->set_render_state(gfx::kRsLighting, 0);
    EXPECT_EQ(draw(quad(0, 0, 4, 4)), gfx::kOk);
    EXPECT_EQ(px(1, 1), 0xFFFF);
    // After this t points to a destroyed texture and must not be used.
    dev->set_texture(0, nullptr);  // drops the last reference
}

TEST_F(DeviceTest, PresentHandsTheFrameToTheCapture) {
    // The capture is global and counts presents, so it has to start at zero for the count of 1
    // below.
    plat::headless::reset();
    dev->clear(0, nullptr, gfx::kClearTarget, 0xFFFF0000, 1.0f, 0);
    // Written straight into the buffer after the clear, so that two neighbouring pixels differ and
    // a frame of one even colour cannot pass.
    dev->back_buffer()->pixels()[1] = rgb565(1, 2, 3);
    ASSERT_EQ(dev->present(nullptr, nullptr, nullptr, nullptr), gfx::kOk);
    EXPECT_EQ(plat::headless::present_count(), 1u);
    EXPECT_EQ(plat::headless::frame_width(), W);
    EXPECT_EQ(plat::headless::frame_height(), H);
    // The captured frame has no padding between rows.
    ASSERT_EQ(plat::headless::frame_pixels().size(), size_t(W * H));
    EXPECT_EQ(plat::headless::frame_pixels()[0], 0xF800);
    EXPECT_EQ(plat::headless::frame_pixels()[1], rgb565(1, 2, 3));
}

namespace {

// A call's result after checking that it made an object exactly when it
// succeeded, and releasing that object (its last reference).
template <class T>
gfx::Result released(gfx::Result r, T* made) {
    EXPECT_EQ(made == nullptr, gfx::failed(r));
    if (made != nullptr) {
        // Zero shows that the call left no further reference on the new object.
        EXPECT_EQ(made->release(), 0u);
    }
    return r;
}

}  // namespace

// Memory running out at any block of a call fails the call with
// kErrOutOfMemory, hands back nothing and leaks nothing; with enough memory
// the same call succeeds.
TEST_F(DeviceTest, RunningOutOfMemoryFailsEachCallWithItsCode) {
    plat::headless::reset();
    // Each entry makes its object anew and gives it back, so it can be run again and again with
    // less or more memory. The made pointers start out not null, so a failure that does not clear
    // them is noticed.
    const std::pair<const char*, std::function<gfx::Result()>> calls[] = {
        {"device_create",
         [&] {
             gfx::Device* made = reinterpret_cast<gfx::Device*>(1);
             const gfx::Result r = gfx::device_create(16, 8, &made);
             return released(r, made);
         }},
        {"create_offscreen_plain_surface",
         [&] {
             gfx::Surface* made = reinterpret_cast<gfx::Surface*>(1);
             const gfx::Result r = dev->create_offscreen_plain_surface(
                 5, 3, gfx::kFmtR5G6B5, gfx::kPoolDefault, &made, nullptr);
             return released(r, made);
         }},
        // The first frame shown needs room for it in the backend.
        {"present", [&] { return dev->present(nullptr, nullptr, nullptr, nullptr); }},
    };
    // present comes last and leaves a frame of this size in the backend, which the check without
    // memory below builds on.
    for (const auto& [name, call] : calls) EXPECT_GT(testrun::fail_each_block(name, call), 0);

    // Frames of the same size after it take no memory at all.
    plat::allocation_limit() = 0;
    EXPECT_EQ(dev->present(nullptr, nullptr, nullptr, nullptr), gfx::kOk);
    plat::headless::reset();
}
