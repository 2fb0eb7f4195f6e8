// Control of the headless graphics object, for tests and the headless runner:
// which adapters, modes and capabilities it reports and which checks fail.
#pragma once

#include <string>
#include <vector>

#include "platform/gfx/gfx.h"

namespace gfx::headless {

struct AdapterConfig {
    std::string description = "Headless";
    // Reported as the adapter's 16-bit R5G6B5 modes, in this order.
    std::vector<DisplayMode> modes = {{640, 480, 60, kFmtR5G6B5},
                                      {800, 600, 60, kFmtR5G6B5},
                                      {1024, 768, 60, kFmtR5G6B5}};
    uint32_t hal_caps = 0;  // no hardware transform and lighting, no pure device
    uint32_t ref_caps = 0;
    bool hal_device_type_ok = true;
    bool ref_device_type_ok = false;
    // Depth formats that pass both the format check and the match check.
    std::vector<Format> depth_formats = {kFmtD16, kFmtD15S1, kFmtD24X8,
                                         kFmtD24S8, kFmtD24X4S4, kFmtD32};
    bool hal_depth_ok = true;  // false: every depth format fails for the HAL device
};

struct GraphicsConfig {
    bool fail_create = false;         // the graphics object cannot be created
    bool fail_create_device = false;  // device creation fails
    std::vector<AdapterConfig> adapters = {AdapterConfig{}};
};

GraphicsConfig& graphics_config();
void reset_graphics();

// The adapter number and device type of the last device created, for tests.
uint32_t last_device_adapter();
DeviceType last_device_type();

}  // namespace gfx::headless
