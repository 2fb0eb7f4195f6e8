// The keyboard, the mouse and the first game controller.
#pragma once

#include <cstdint>

extern int32_t joystick_present;

int DI_Init(void* instance);
void DI_Release();
