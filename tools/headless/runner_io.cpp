#include "tools/headless/runner_io.h"

#include <cstdio>

#include "platform/headless.h"
#include "platform/input/headless/input_script.h"

namespace {
plat::headless::InputScript g_script;
}

bool runner_setup_input(const std::string& script_file, bool joystick, std::string* error) {
    if (joystick) plat::headless::config().input.controllers = 1;
    if (!script_file.empty() && !g_script.load(script_file.c_str(), error)) return false;
    plat::headless::add_frame_hook(&plat::headless::InputScript::frame_hook, &g_script);
    return true;
}

void runner_setup_audio(bool capture) { plat::headless::config().audio.capture = capture; }

void runner_write_screenshot(const std::string& path) {
    plat::headless::write_frame_bmp(path.c_str());
}

void runner_write_audio(const std::string& path) {
    if (!plat::headless::write_audio_capture_wav(path.c_str()))
        std::fprintf(stderr, "sternhatz-headless: cannot write '%s'\n", path.c_str());
}
