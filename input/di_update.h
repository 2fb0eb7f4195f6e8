// Reading the input devices once per frame into key_flags.
#pragma once

// 1 when every device was read and key_flags was rewritten, 0 otherwise.
int DI_Update();

// The device reads of DI_Update; 1 on success, 0 on failure.
int Tastatur_lesen();
int Maus_lesen();
int Joystick_lesen();
