// The game takes no command-line arguments; everything happens in WinMain.
// When the environment variable STERNHATZ_RECORD names a file, the game is
// recorded there as a replay; when STERNHATZ_REPLAY names one, the game plays
// it back instead of reading the clock and the input.
#include <cstdio>
#include <string>

#include "app/replay_state.h"
#include "app/winmain.h"

int main() {
    std::string error;
    if (!replay_play_from_environment(&error) || !replay_record_from_environment(&error)) {
        std::fprintf(stderr, "sternhatz: %s\n", error.c_str());
        return 1;
    }
    return replay_end(WinMain(nullptr, nullptr, nullptr, 0));
}
