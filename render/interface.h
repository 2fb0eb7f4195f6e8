// The head-up display: panel, health bar and rocket icons.
#pragma once

#include "platform/gfx/gfx.h"

int Interface_zeichnen(gfx::Device* device);
