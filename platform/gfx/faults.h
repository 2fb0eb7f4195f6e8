// Calls of the software device that tests and the headless backend can make
// fail on purpose. The SDL2 backend never sets these.
#pragma once

#include "platform/gfx/gfx.h"

namespace gfx {

struct Faults {
    bool create_device = false;
    bool get_viewport = false;
    bool draw_primitive = false;
    bool surface_get_desc = false;
    bool surface_lock = false;
    Result create_surface = kOk;  // a failure code makes surface creation fail with it
};
Faults& faults();

}  // namespace gfx
