// The graphics object over a backend's adapter table: what each query
// answers for adapters and indices out of range, device types an adapter
// lacks, and a device that cannot be made.
#include <gtest/gtest.h>

#include <string>

#include "platform/gfx/gfx.h"
#include "platform/headless.h"

namespace {

// Checks the calls that list adapters and make devices against a headless backend whose adapter
// table and failure switches each test sets through config(). A test adjusts that shared
// configuration, calls make() to get the graphics object, then queries it or asks it for a device.
// The configuration is global, so it is reset before and after each test to keep one test's
// switches from reaching the next. The graphics object is released by the fixture, while a device
// has to be released by the test that made it.
class GraphicsObject : public ::testing::Test {
protected:
    void SetUp() override { plat::headless::reset(); }
    void TearDown() override {
        if (graphics != nullptr) gfx::graphics_release(graphics);
        plat::headless::reset();
    }
    gfx::Graphics* make() {
        graphics = gfx::graphics_create(gfx::kSdkVersion);
        return graphics;
    }
    plat::headless::GraphicsConfig& config() { return plat::headless::config().graphics; }
    // Holds the last result of make(), null when creation failed, hence the check in TearDown. A
    // second make() in one test would overwrite an object still to be released.
    gfx::Graphics* graphics = nullptr;
};

gfx::PresentParams params(uint32_t width, uint32_t height) {
    gfx::PresentParams p{};
    p.back_buffer_width = width;
    p.back_buffer_height = height;
    p.back_buffer_format = gfx::kFmtR5G6B5;
    return p;
}

TEST_F(GraphicsObject, QueriesOutOfRangeAnswerAsDirect3DDoes) {
    // With a single R5G6B5 mode, index 1 is the first out of range, and a count for another format
    // must be 0.
    config().adapters[0].modes = {{640, 480, 60, gfx::kFmtR5G6B5}};
    ASSERT_NE(make(), nullptr);
    gfx::AdapterIdentifier id{};
    gfx::DisplayMode mode{};
    gfx::Caps caps{};
    EXPECT_EQ(gfx::graphics_adapter_count(graphics), 1u);
    EXPECT_EQ(gfx::graphics_adapter_identifier(graphics, 1, 0, &id), gfx::kErrInvalidCall);
    EXPECT_EQ(gfx::graphics_adapter_identifier(graphics, 0, 0, nullptr), gfx::kErrInvalidCall);
    EXPECT_EQ(gfx::graphics_adapter_mode_count(graphics, 1, gfx::kFmtR5G6B5), 0u);
    EXPECT_EQ(gfx::graphics_adapter_mode_count(graphics, 0, gfx::kFmtX8R8G8B8), 0u);
    EXPECT_EQ(gfx::graphics_enum_adapter_modes(graphics, 0, gfx::kFmtR5G6B5, 1, &mode),
              gfx::kErrInvalidCall);
    EXPECT_EQ(gfx::graphics_device_caps(graphics, 1, gfx::kDevHal, &caps), gfx::kErrInvalidCall);
    // The two check calls answer kErrNotAvailable for a missing adapter, where the identifier and
    // caps queries answer kErrInvalidCall.
    EXPECT_EQ(gfx::graphics_check_device_type(graphics, 1, gfx::kDevHal, gfx::kFmtR5G6B5,
                                              gfx::kFmtR5G6B5, 0),
              gfx::kErrNotAvailable);
    EXPECT_EQ(gfx::graphics_check_device_type(graphics, 0, gfx::kDevRef, gfx::kFmtR5G6B5,
                                              gfx::kFmtR5G6B5, 0),
              gfx::kErrNotAvailable);
    EXPECT_EQ(gfx::graphics_check_depth_stencil_match(graphics, 1, gfx::kDevHal, gfx::kFmtR5G6B5,
                                                      gfx::kFmtR5G6B5, gfx::kFmtD16),
              gfx::kErrNotAvailable);
    // Without a graphics object there are no adapters.
    EXPECT_EQ(gfx::graphics_adapter_count(nullptr), 0u);
    EXPECT_EQ(gfx::graphics_adapter_identifier(nullptr, 0, 0, &id), gfx::kErrInvalidCall);
}

TEST_F(GraphicsObject, AnOverlongDescriptionIsCutToTheRecord) {
    config().adapters[0].description = std::string(2000, 'x');
    ASSERT_NE(make(), nullptr);
    gfx::AdapterIdentifier id{};
    ASSERT_EQ(gfx::graphics_adapter_identifier(graphics, 0, 0, &id), gfx::kOk);
    // The expected text is one character shorter than the array, which leaves room for the
    // terminating null that reading it as a string relies on.
    EXPECT_EQ(std::string(id.description), std::string(sizeof id.description - 1, 'x'));
}

TEST_F(GraphicsObject, ADeviceThatCannotBeMadeLeavesNothing) {
    ASSERT_NE(make(), nullptr);
    gfx::PresentParams p = params(640, 480);
    gfx::Device* device = nullptr;
    // A type the adapter cannot make is a bad call, as an adapter out of range is.
    EXPECT_EQ(gfx::graphics_create_device(graphics, 0, gfx::kDevRef, nullptr, 0, &p, &device),
              gfx::kErrInvalidCall);
    EXPECT_EQ(gfx::graphics_create_device(graphics, 1, gfx::kDevHal, nullptr, 0, &p, &device),
              gfx::kErrInvalidCall);
    // The backend refuses the screen; then the device refuses the size.
    config().fail_create_device = true;
    EXPECT_EQ(gfx::graphics_create_device(graphics, 0, gfx::kDevHal, nullptr, 0, &p, &device),
              gfx::kErrNotAvailable);
    EXPECT_EQ(device, nullptr);
    // Switched off again so that the zero width alone can cause the next refusal, which has a
    // different error code.
    config().fail_create_device = false;
    gfx::PresentParams empty = params(0, 480);
    EXPECT_EQ(gfx::graphics_create_device(graphics, 0, gfx::kDevHal, nullptr, 0, &empty, &device),
              gfx::kErrInvalidCall);
    EXPECT_EQ(device, nullptr);
    // The same graphics object and parameters now succeed, so the earlier refusals did not spoil
    // either.
    ASSERT_EQ(gfx::graphics_create_device(graphics, 0, gfx::kDevHal, nullptr, 0, &p, &device),
              gfx::kOk);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(plat::headless::last_device_type(), gfx::kDevHal);
    device->release();
}

TEST_F(GraphicsObject, NoGraphicsWithoutTheSystemsOrForAnotherVersion) {
    config().fail_create = true;
    EXPECT_EQ(make(), nullptr);
    // Cleared first, or the null expected below could come from this switch instead of the
    // version.
    config().fail_create = false;
    EXPECT_EQ(gfx::graphics_create(gfx::kSdkVersion + 1), nullptr);
}

}  // namespace
