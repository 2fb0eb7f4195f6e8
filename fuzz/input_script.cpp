// libFuzzer target: the runner's (and the page's) input script. A script is
// refused with one line that names the source and a line, or accepted; an
// accepted one holds only inputs in their ranges in every frame, and frames
// never go back.
#include "platform/input/input_script.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    inp::InputScript script;
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!script.parse(text, "fuzz.txt", &error)) {
        if (error.rfind("fuzz.txt", 0) != 0 || error.find('\n') != std::string::npos ||
            script.lines() != 0)
            std::abort();
        return 0;
    }
    if (script.lines() > size) std::abort();  // a line is at least one byte
    // Frames near the script's own and far beyond: what it holds stays in range.
    for (const uint32_t frame : {0u, 1u, 2u, 50u, 1000u, 99999u, 0xFFFFFFFFu}) {
        script.apply(frame);
        const inp::HeldInput& held = inp::held_input();
        if (held.joy_x < -1000 || held.joy_x > 1000 || held.joy_y < -1000 || held.joy_y > 1000)
            std::abort();
    }
    inp::held_input() = inp::HeldInput{};
    return 0;
}
