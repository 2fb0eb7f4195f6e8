// The runner's links to the headless input, graphics and audio backends.
#pragma once

#include <string>

// Call after plat::headless::reset(). Loads the input script (empty name:
// nothing held) and attaches a game controller when asked. False with a
// message for a bad script.
bool runner_setup_input(const std::string& script_file, bool joystick, std::string* error);
// Whether the sound output keeps what it mixes, for runner_write_audio.
void runner_setup_audio(bool capture);
void runner_write_screenshot(const std::string& path);
void runner_write_audio(const std::string& path);
