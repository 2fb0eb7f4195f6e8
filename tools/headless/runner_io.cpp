/*
 * Prepares the headless backends' input and audio settings before a run and writes the screenshot
 * and the sound capture to files on request.
 */
#include "tools/headless/runner_io.h"

#include <cstdio>

#include "platform/headless.h"
#include "platform/input/input_script.h"

namespace {
// At file scope because the frame hook is handed its address.
inp::InputScript g_script;
}

bool runner_setup_input(const std::string& script_file, bool joystick, std::string* error) {
    if (joystick) plat::headless::config().input.controllers = 1;
    if (!script_file.empty() && !g_script.load(script_file.c_str(), error)) return false;
    // Also hooked without a script; a failed load returns before this.
    plat::headless::add_frame_hook(&inp::InputScript::frame_hook, &g_script);
    return true;
}

void runner_setup_audio(bool capture) { plat::headless::config().audio.capture = capture; }

bool runner_write_screenshot(const std::string& path) {
    return plat::headless::write_frame_bmp(path.c_str());
}

bool runner_write_audio(const std::string& path) {
    return plat::headless::write_audio_capture_wav(path.c_str());
}
