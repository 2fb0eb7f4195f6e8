// The game takes no command-line arguments; everything happens in WinMain.
// When the environment variable STERNHATZ_RECORD names a file, the game is
// recorded there as a replay.
#include <cstdio>
#include <string>

#include "app/replay_state.h"
#include "app/winmain.h"

int main() {
    std::string error;
    if (!replay_record_from_environment(&error)) {
        std::fprintf(stderr, "sternhatz: %s\n", error.c_str());
        return 1;
    }
    return replay_end(WinMain(nullptr, nullptr, nullptr, 0));
}
