#include "tools/headless/runner_io.h"

#include <cstdio>

// Filled in as the headless input, frame capture and audio capture land.
bool runner_setup_input(const std::string& script_file, bool, std::string* error) {
    if (!script_file.empty()) {
        *error = "input scripts are not supported yet";
        return false;
    }
    return true;
}

void runner_setup_audio(bool) {}

void runner_write_screenshot(const std::string& path) {
    std::fprintf(stderr, "sternhatz-headless: screenshots are not supported yet (%s)\n", path.c_str());
}

void runner_write_audio(const std::string& path) {
    std::fprintf(stderr, "sternhatz-headless: audio capture is not supported yet (%s)\n", path.c_str());
}
