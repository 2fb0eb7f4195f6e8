// libFuzzer target: the game's command line. The input is split at NUL
// bytes into arguments (after the program's name). Every outcome must be one
// of the four, a refusal must say why, and what was read must be one of the
// choices the options offer.
#include "app/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_hilfen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzzhilfe::Befehlszeile zeile("sternhatz-2d", data, size);

    CommandLine line;
    std::string error;
    const CommandLineOutcome outcome =
        command_line_read(zeile.argc(), zeile.argv.data(), &line, &error);
    switch (outcome) {
        case CommandLineOutcome::kBad:
            if (error.empty()) std::abort();  // every refusal names the argument at fault
            break;
        case CommandLineOutcome::kHelp:
            if (!line.help) std::abort();
            break;
        case CommandLineOutcome::kVersion:
            if (!line.version || line.help) std::abort();
            break;
        case CommandLineOutcome::kPlay:
            if (line.help || line.version || line.settings.display < -1 ||
                line.settings.display > 9999)
                std::abort();
            break;
        default: std::abort();
    }
    return 0;
}
