// Reading the input devices once per frame into key_flags.
#pragma once

// 1 when every device was read and key_flags was rewritten, 0 otherwise.
int DI_Update();
