#include "tools/headless/runner_io.h"

#include "platform/audio/headless/audio_capture.h"
#include "platform/gfx/headless/frame_capture.h"
#include "platform/input/headless/headless_input.h"
#include "platform/input/headless/input_script.h"
#include "platform/window/headless/headless_window.h"

namespace {
plat::headless::InputScript g_script;
}

bool runner_setup_input(const std::string& script_file, bool joystick, std::string* error) {
    plat::headless::input_reset();
    if (joystick) plat::headless::set_controllers(1);
    if (!script_file.empty() && !g_script.load(script_file.c_str(), error)) return false;
    plat::headless::add_frame_hook(&plat::headless::InputScript::frame_hook, &g_script);
    return true;
}

void runner_setup_audio(bool capture) { snd::headless::reset_capture(capture); }

bool runner_write_screenshot(const std::string& path) {
    return gfx::headless::write_frame_bmp(path.c_str());
}

bool runner_write_audio(const std::string& path) {
    return snd::headless::write_capture_wav(path.c_str());
}
