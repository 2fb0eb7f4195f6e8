// The rules of the device layer that DI_Init and DI_Update rely on.
#include "input_fixture.h"
#include "tests/support/out_of_memory.h"

namespace {

// Every test starts with a fresh input object and one attached controller; a test creates device_
// itself, for the kind of device it needs.
class DeviceLayer : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        // One controller means that index 0 names an attached device and index 1 an unknown one.
        plat::headless::config().input.controllers = 1;
        ASSERT_EQ(inp::input_create(nullptr, inp::kVersion, &input_), inp::kOk);
    }
    void TearDown() override {
        // device_ is still null when a test makes no device or its creation failed. The device is
        // released before the input object that made it.
        if (device_ != nullptr) inp::device_release(device_);
        inp::input_release(input_);
        InputTest::TearDown();
    }
    inp::Input* input_ = nullptr;
    inp::Device* device_ = nullptr;
};

// Each expectation depends on the state left by the calls before it, so the order of the steps is
// part of the test.
TEST_F(DeviceLayer, FocusLossIsReportedOnceThenTheDeviceStaysUnacquired) {
    ASSERT_EQ(inp::input_create_device(input_, inp::kGuidSysKeyboard, &device_), inp::kOk);
    uint8_t keys[256];
    EXPECT_EQ(inp::device_acquire(device_), inp::kErrInvalidParam);  // no data format yet
    ASSERT_EQ(inp::device_set_data_format(device_, inp::kFormatKeyboard), inp::kOk);
    // 6 is kCoopNonExclusive | kCoopForeground. The foreground part ties the acquisition to the
    // focus, which the second half of the test relies on.
    ASSERT_EQ(inp::device_set_cooperative_level(device_, nullptr, 6), inp::kOk);
    ASSERT_EQ(inp::device_acquire(device_), inp::kOk);
    // Acquiring twice does no harm but answers kNoEffect instead of kOk, so a caller that accepts
    // nothing but kOk takes it for a failure.
    EXPECT_EQ(inp::device_acquire(device_), inp::kNoEffect);
    // The size must match the keyboard format: 255 is one byte short and is refused, yet the
    // device stays acquired, as the next read shows.
    EXPECT_EQ(inp::device_get_state(device_, 255, keys), inp::kErrInvalidParam);
    EXPECT_EQ(inp::device_get_state(device_, 256, keys), inp::kOk);

    plat::headless::set_focus(false);
    // The first read after the loss reports it and drops the acquisition, so the second read gets
    // kErrNotAcquired. A caller that re-acquires on kErrInputLost alone sees that code just once.
    EXPECT_EQ(inp::device_get_state(device_, 256, keys), inp::kErrInputLost);
    EXPECT_EQ(inp::device_get_state(device_, 256, keys), inp::kErrNotAcquired);
    EXPECT_EQ(inp::device_acquire(device_), inp::kErrOtherAppHasPrio);

    plat::headless::set_focus(true);
    // Getting the focus back does not acquire the device; reads fail until acquire is called
    // again.
    EXPECT_EQ(inp::device_get_state(device_, 256, keys), inp::kErrNotAcquired);
    EXPECT_EQ(inp::device_acquire(device_), inp::kOk);
    EXPECT_EQ(inp::device_get_state(device_, 256, keys), inp::kOk);
}

TEST_F(DeviceLayer, AxisRangeRecordIsChecked) {
    ASSERT_EQ(inp::input_create_device(input_, plat::headless::controller_guid(0), &device_),
              inp::kOk);
    ASSERT_EQ(inp::device_set_data_format(device_, inp::kFormatJoystick), inp::kOk);
    ASSERT_EQ(inp::device_set_cooperative_level(device_, nullptr, 6), inp::kOk);
    auto range = [](uint32_t size, uint32_t header, uint32_t object, uint32_t how) {
        return inp::PropRange{{size, header, object, how}, -1000, 1000};
    };
    // A good record has size 24, header size 16, an axis offset and kPropHowByOffset. Each entry
    // here departs from that in one field, so each check is tested alone.
    const inp::PropRange bad[] = {
        range(16, 16, inp::kJoyOffsetX, inp::kPropHowByOffset),
        range(24, 24, inp::kJoyOffsetX, inp::kPropHowByOffset),
        range(24, 16, 2, inp::kPropHowByOffset),
        range(24, 16, 80, inp::kPropHowByOffset),
        range(24, 16, inp::kJoyOffsetX, 2),
    };
    for (const inp::PropRange& r : bad)
        EXPECT_EQ(inp::device_set_property(device_, inp::kPropRange, &r.header),
                  inp::kErrInvalidParam);

    const inp::PropRange x = range(24, 16, inp::kJoyOffsetX, inp::kPropHowByOffset);
    ASSERT_EQ(inp::device_set_property(device_, inp::kPropRange, &x.header), inp::kOk);
    ASSERT_EQ(inp::device_acquire(device_), inp::kOk);
    // The range cannot change while the device is acquired, even to the same values, so a caller
    // has to set the ranges before acquiring.
    EXPECT_EQ(inp::device_set_property(device_, inp::kPropRange, &x.header), inp::kErrAcquired);

    // X was set, Y keeps the default range 0..65535.
    plat::headless::held_input().joy_x = -1000;
    // Held values run from -1000 to 1000 and are scaled into the range of their axis: 1000 is the
    // top end, so Y reads 65535, while X at -1000 lands on its own lower limit, -1000.
    plat::headless::held_input().joy_y = 1000;
    inp::JoyState joy{};
    ASSERT_EQ(inp::device_get_state(device_, sizeof joy, &joy), inp::kOk);
    EXPECT_EQ(joy.x, -1000);
    EXPECT_EQ(joy.y, 65535);
}

TEST_F(DeviceLayer, UnknownControllerAndWrongFormatAreRefused) {
    inp::Guid guid = plat::headless::controller_guid(1);  // only one attached
    // A refused creation leaves the pointer null, so device_ can take the mouse below without
    // losing a handle.
    EXPECT_EQ(inp::input_create_device(input_, guid, &device_), inp::kErrDeviceNotRegistered);
    EXPECT_EQ(device_, nullptr);
    ASSERT_EQ(inp::input_create_device(input_, inp::kGuidSysMouse, &device_), inp::kOk);
    EXPECT_EQ(inp::device_set_data_format(device_, inp::kFormatKeyboard), inp::kErrInvalidParam);
    // The foreground flag alone is not enough; it must be joined with an exclusive or
    // non-exclusive flag.
    EXPECT_EQ(inp::device_set_cooperative_level(device_, nullptr, inp::kCoopForeground),
              inp::kErrInvalidParam);
    EXPECT_EQ(inp::device_get_state(nullptr, 16, nullptr), inp::kErrPointer);
}

// With memory running out, creating the input object or a device fails
// with kErrOutOfMemory and hands back no handle.
TEST_F(DeviceLayer, RunningOutOfMemoryFailsCreationWithItsCode) {
    EXPECT_GT(testrun::fail_each_block("input_create",
                                       [] {
                                           inp::Input* made = nullptr;
                                           const inp::Result r =
                                               inp::input_create(nullptr, inp::kVersion, &made);
                                           // The handle must be null exactly when the call failed,
                                           // which covers both a handle left over from a failure
                                           // and a success without one.
                                           EXPECT_EQ(made == nullptr, inp::failed(r));
                                           if (made != nullptr) inp::input_release(made);
                                           return r;
                                       }),
              0);
    // Both kinds of device are tried on the one input_ from SetUp, so a failed creation must also
    // leave that object usable for the next attempt.
    for (const inp::Guid& guid : {inp::kGuidSysKeyboard, plat::headless::controller_guid(0)}) {
        EXPECT_GT(testrun::fail_each_block("input_create_device",
                                           [&] {
                                               inp::Device* made = nullptr;
                                               const inp::Result r =
                                                   inp::input_create_device(input_, guid, &made);
                                               EXPECT_EQ(made == nullptr, inp::failed(r));
                                               if (made != nullptr) inp::device_release(made);
                                               return r;
                                           }),
                  0);
    }
}

}  // namespace
