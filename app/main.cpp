// The game takes no command-line arguments; everything happens in WinMain.
#include "app/winmain.h"

int main() { return WinMain(nullptr, nullptr, nullptr, 0); }
