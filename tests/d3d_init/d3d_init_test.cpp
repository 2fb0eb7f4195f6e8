// Choosing the adapter, device and mode, and the texts that name them.
#include "d3d/d3d_init.h"

#include <gtest/gtest.h>

#include "d3d/szene.h"
#include "platform/headless.h"
#include "tests/support/log_capture.h"

namespace {

using plat::headless::AdapterConfig;
// This is a reference into the shared headless settings, so what a test writes here takes effect
// at its next D3D_Init. It has to be written after reset() and before D3D_Init.
plat::headless::GraphicsConfig& graphics_config() { return plat::headless::config().graphics; }

// The format is fixed at R5G6B5, so the modes of a test differ in size and refresh rate alone.
gfx::DisplayMode mode(uint32_t w, uint32_t h, uint32_t refresh = 60) {
    return {w, h, refresh, gfx::kFmtR5G6B5};
}

class D3DInit : public ::testing::Test {
protected:
    // The headless settings are global, so one test's adapters and fault switches would carry over
    // into the next without this.
    void SetUp() override { plat::headless::reset(); }
    // Runs even when an ASSERT has left the test body early, so a device that was started is still
    // released.
    void TearDown() override { D3D_Release(); }

    // Reads the size D3D_Init really chose off text_surface. EXPECT is used because an ASSERT
    // cannot return from a function with a value; on null the zeroed description goes back and the
    // caller's size checks fail as well.
    gfx::SurfaceDesc back_buffer() {
        gfx::SurfaceDesc desc{};
        EXPECT_NE(text_surface, nullptr);
        if (text_surface) text_surface->get_desc(&desc);
        return desc;
    }

    // As a member it exists before SetUp and the test body run, so the lines of D3D_Init are
    // caught from the first one on.
    LogCapture log;
};

TEST_F(D3DInit, DefaultHeadlessStartLogsHalDeviceAndMode) {
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    // The whole log is compared here, so an added, lost or reordered line fails this test; the
    // other tests look at parts of the text.
    EXPECT_EQ(log.text(),
              "D3D_Init: Starte Initialisierung \n"
              "   -> Device: HAL\n"
              "   -> Adapter akzeptiert: Headless \n"
              "   -- Enumeration beendet -- \n"
              "   Device [HAL (TnL in Software): Headless] aktiviert! \n"
              "   Mode: 1024x768 16 Bit 16/0 Bit Depth/Stencil Buffer \n"
              "D3D_Init: successful \n");
    EXPECT_EQ(back_buffer().width, 1024u);
    EXPECT_EQ(back_buffer().height, 768u);
    EXPECT_EQ(back_buffer().format, gfx::kFmtR5G6B5);
}

TEST_F(D3DInit, SmallModesAreDroppedDuplicatesMergedAndTheSmallestTakenWithoutTheRequestedSize) {
    // 639 x 480 and 800 x 399 are too small; 640 x 400 is just big enough and
    // sorts first; two refresh rates of 800 x 600 make one entry.
    graphics_config().adapters[0].modes = {mode(800, 600, 60), mode(639, 480), mode(800, 399),
                                           mode(640, 400), mode(800, 600, 75)};
    // 1024 x 768 is not on offer, yet the start succeeds: the first entry of the sorted list
    // stands in for it.
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    EXPECT_EQ(back_buffer().width, 640u);
    EXPECT_EQ(back_buffer().height, 400u);
    EXPECT_NE(log.text().find("   Mode: 640x400 16 Bit 16/0 Bit Depth/Stencil Buffer \n"),
              std::string::npos);
}

TEST_F(D3DInit, ModesBeyondTheTablesAreIgnored) {
    // Refers into adapters[0]. The resize further down may move the adapters, so this reference
    // must not be used after it.
    auto& modes = graphics_config().adapters[0].modes;
    modes.clear();
    // Widths 640 to 939, three times what the working list holds.
    for (uint32_t i = 0; i < 300; ++i) modes.push_back(mode(640 + i, 480));
    modes.push_back(mode(1024, 768));  // past the 100 entries of the working list
    graphics_config().adapters.resize(30, graphics_config().adapters[0]);
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    // Had the late 1024 x 768 got into the list, it would have matched the request; 640 shows that
    // it was dropped.
    EXPECT_EQ(back_buffer().width, 640u);
    const std::string text = log.text();
    size_t accepted = 0;
    // The ++at steps off the match just found; without it find() would return the same place for
    // ever.
    for (size_t at = 0; (at = text.find("Adapter akzeptiert", at)) != std::string::npos; ++at)
        ++accepted;
    // Of the 30 equal adapters 20 are taken, and the rest are passed over without failing the
    // start.
    EXPECT_EQ(accepted, 20u);
}

// configure is a plain function pointer, so its lambdas capture nothing and reach the settings
// through graphics_config(). Only the end of the log is compared with expected_tail.
struct FailureCase {
    const char* name;
    void (*configure)();
    int result;
    const char* expected_tail;
};

// The cases run in the order in which D3D_Init gets further: the graphics object, the device list,
// then the device. In the last three the inner step logs its reason first and D3D_Init adds the
// name of the failed step.
const FailureCase kFailures[] = {
    {"no graphics object", [] { graphics_config().fail_create = true; }, 0,
     "D3D_Init: Starte Initialisierung \nD3D_Init Fehler: Direct3DCreate9() failed\n"},
    {"no usable device", [] { graphics_config().adapters[0].hal_device_type_ok = false; }, 0,
     "D3D_Init Fehler: Kein geeignetes Device \nD3D_Init Fehler: Erstelle_List() failed\n"},
    {"no depth format", [] { graphics_config().adapters[0].depth_formats.clear(); }, 0,
     "D3D_Init Fehler: Kein geeignetes Device \nD3D_Init Fehler: Erstelle_List() failed\n"},
    {"device creation fails", [] { graphics_config().fail_create_device = true; }, 0,
     "D3D_Init Fehler: CreateDevice() failed \nD3D_Init Fehler: Obj_Init failed\n"},
};

TEST_F(D3DInit, FailuresWriteTheirLinesAndFail) {
    for (const FailureCase& c : kFailures) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole loop, so each case needs its own reset or the faults would
        // pile up.
        plat::headless::reset();
        LogCapture case_log;
        c.configure();
        EXPECT_EQ(D3D_Init(1024, 768, 16, 0), c.result);
        const std::string text = case_log.text();
        const std::string tail = c.expected_tail;
        // Must come before the subtraction below: with a log shorter than the tail, the unsigned
        // difference would wrap and substr would throw.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
        // TearDown releases once more after the last case, so D3D_Release has to bear a second
        // call.
        D3D_Release();
    }
}

TEST_F(D3DInit, ReferenceDeviceOnlyTellsWhyButCarriesOn) {
    AdapterConfig& a = graphics_config().adapters[0];
    a.hal_device_type_ok = false;
    a.ref_device_type_ok = true;
    a.ref_caps = gfx::kDevCapsHwTransformAndLight | gfx::kDevCapsPureDevice;
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    const std::string text = log.text();
    EXPECT_NE(text.find("   -> Device: REF\n"), std::string::npos);
    // Logged as an error although D3D_Init returns 1.
    EXPECT_NE(text.find("D3D_Init Fehler: Kein HAL \n"), std::string::npos);
    EXPECT_NE(text.find("   Device [REF (TnL HW exklusiv simuliert)] aktiviert! \n"),
              std::string::npos);
    EXPECT_EQ(plat::headless::last_device_type(), gfx::kDevRef);
}

TEST_F(D3DInit, HalWithoutADepthBufferFallsBackToRefAsIncompatible) {
    AdapterConfig& a = graphics_config().adapters[0];
    a.ref_device_type_ok = true;
    // HAL itself is present here and only its depth check fails, hence "Unkompatibel" where the
    // test above gets "Kein HAL".
    a.hal_depth_ok = false;
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    const std::string text = log.text();
    EXPECT_EQ(text.find("   -> Device: HAL\n"), std::string::npos);
    EXPECT_NE(text.find("D3D_Init Fehler: Unkompatibel \n"), std::string::npos);
    EXPECT_EQ(plat::headless::last_device_type(), gfx::kDevRef);
}

TEST_F(D3DInit, FirstDepthFormatThatPassesIsTaken) {
    // D32 stands first but is refused, which the 24 in the log shows; with D32 taken it would read
    // 32/0.
    graphics_config().adapters[0].depth_formats = {gfx::kFmtD32, gfx::kFmtD24X8};
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    EXPECT_NE(log.text().find("   Mode: 1024x768 16 Bit 24/0 Bit Depth/Stencil Buffer \n"),
              std::string::npos);
}

TEST_F(D3DInit, PureHardwareDeviceIsNamedSo) {
    // With both bits set the text says "TnL Hardware exklusiv"; the default capabilities give "TnL
    // in Software".
    graphics_config().adapters[0].hal_caps =
        gfx::kDevCapsHwTransformAndLight | gfx::kDevCapsPureDevice;
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    EXPECT_NE(log.text().find("   Device [HAL (TnL Hardware exklusiv): Headless] aktiviert! \n"),
              std::string::npos);
}

TEST_F(D3DInit, DeviceIsCreatedOnTheAdaptersOwnNumber) {
    // The first adapter offers nothing usable and is rejected; the second
    // takes the first place of the list but keeps its own number.
    AdapterConfig broken;
    broken.description = "Broken";
    broken.hal_device_type_ok = false;
    AdapterConfig good;
    good.description = "Good";
    graphics_config().adapters = {broken, good};
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    // The broken adapter is number 0 and the good one number 1. Using the place in the list, 0,
    // would create the device on the rejected adapter.
    EXPECT_EQ(plat::headless::last_device_adapter(), 1u);
    EXPECT_NE(log.text().find("   Device [HAL (TnL in Software): Good] aktiviert! \n"),
              std::string::npos);
}

TEST(CompareModes, FormatDescendingThenWidthThenHeight) {
    const gfx::DisplayMode a{640, 480, 0, gfx::kFmtR5G6B5};
    const gfx::DisplayMode b{800, 600, 0, gfx::kFmtR5G6B5};
    const gfx::DisplayMode c{640, 480, 0, gfx::kFmtX1R5G5B5};
    const gfx::DisplayMode d{640, 400, 0, gfx::kFmtR5G6B5};
    // The formats are equal, so the width decides: 640 before 800.
    EXPECT_LT(Compare_Modes(a, b), 0);
    EXPECT_GT(Compare_Modes(a, c), 0);  // X1R5G5B5 (24) sorts before R5G6B5 (23)
    // Format and width are equal, so the height decides: 480 after 400.
    EXPECT_GT(Compare_Modes(a, d), 0);
    EXPECT_EQ(Compare_Modes(a, a), 0);
}

}  // namespace

namespace {

TEST(D3DInitText, LongAdapterDescriptionIsCutToTheDeviceText) {
    plat::headless::reset();
    graphics_config().adapters[0].description = std::string(600, 'x');
    LogCapture log;
    ASSERT_EQ(D3D_Init(1024, 768, 16, 0), 1);
    const std::string text = log.text();
    const size_t start = text.find("   Device [HAL (TnL in Software): x");
    ASSERT_NE(start, std::string::npos);
    const size_t end = text.find("] aktiviert! \n", start);
    ASSERT_NE(end, std::string::npos);
    // 11 is the length of "   Device [", so the 255 characters counted are those between the
    // brackets. "HAL (TnL in Software): " takes 23 of them, which leaves 232 of the 600 x.
    EXPECT_EQ(end - start - 11, 255u);  // the 256-byte text, less its terminator
    D3D_Release();
}

}  // namespace
