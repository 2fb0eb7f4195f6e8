// The keyboard, the mouse and the first game controller.
#pragma once

#include <cstdint>

#include "platform/input/input.h"

extern inp::Input* di_object;
extern inp::Device* di_keyboard;
extern inp::Device* di_mouse;
extern inp::Device* di_joystick;
// The instance GUID of the game controller found.
extern inp::Guid joystick_guid;

// Opens input for the game window and makes the devices; 1 on success, 0
// after a message box naming the failing step.
int DI_Init(void* instance);
// Makes and prepares the joystick from joystick_guid; 1 on success.
int Joystick_erzeugen();
// Enumeration callback: keeps the first controller's GUID in *reference.
int Joystick_Enum_Callback(const inp::DeviceInstance* instance, void* reference);
// Releases whatever DI_Init made; safe to call at any time, and twice.
void DI_Release();

// Releases the devices and sets the whole input subsystem (devices, input
// state, key_flags) back to its state at program start.
void Input_reset();
