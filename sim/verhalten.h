// Behaviour of every non-player object: steering, firing, animation, exit.
#pragma once

#include <cstdint>

int32_t Objekt_steuern(int32_t slot);
