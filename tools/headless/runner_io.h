// The runner's links to the headless input, graphics and audio backends.
#pragma once

#include <string>

// Call after plat::headless::reset(). Loads the input script (empty name:
// nothing held) and attaches a game controller when asked. False with a
// message for a bad script.
bool runner_setup_input(const std::string& script_file, bool joystick, std::string* error);
// Sound is recorded only with capture; without it, it is not even mixed.
void runner_setup_audio(bool capture);
// False when the file could not be written.
bool runner_write_screenshot(const std::string& path);
bool runner_write_audio(const std::string& path);
