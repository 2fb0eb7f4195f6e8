// libFuzzer target: the values of the environment variables the game reads,
// STERNHATZ_WINDOW, STERNHATZ_SCALE, STERNHATZ_DISPLAY and STERNHATZ_SPANS.
// The input is split at NUL bytes into one value for each, in that order.
// Each reader takes a value it understands and nothing else, and what it
// hands on lies in its range.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_hilfen.h"
#include "platform/gfx/soft/span.h"
#include "platform/settings.h"
#include "platform/window/window_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The words after the program's name are the four values.
    const fuzzhilfe::Befehlszeile zeile("", data, size);
    std::vector<std::string> values(zeile.woerter.begin() + 1, zeile.woerter.end());
    values.resize(4);

    bool window = false;
    if (plat::window_value(values[0].c_str(), &window) && window != (values[0] == "1"))
        std::abort();
    plat::ScaleChoice scale = plat::ScaleChoice::kUnset;
    if (plat::scale_value(values[1].c_str(), &scale) !=
            (values[1] == "integer" || values[1] == "smooth") ||
        (scale == plat::ScaleChoice::kUnset) != !(values[1] == "integer" || values[1] == "smooth"))
        std::abort();
    int32_t display = -1;
    if (plat::display_value(values[2].c_str(), &display) && (display < 0 || display > 9999))
        std::abort();

    // The same values through the environment, as the game meets them.
    setenv("STERNHATZ_WINDOW", values[0].c_str(), 1);
    setenv("STERNHATZ_SPANS", values[3].c_str(), 1);
    (void)plat::detail::window_wanted();
    const gfx::span::Level level = gfx::span::choose();
    if (level != gfx::span::kScalar && gfx::span::kernels(level) == nullptr) std::abort();
    return 0;
}
