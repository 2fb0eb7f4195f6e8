// The runner's links to the headless input, graphics and audio backends.
#pragma once

#include <string>

// Loads the input script (empty name: nothing held) and attaches a game
// controller when asked. False with a message for a bad script.
bool runner_setup_input(const std::string& script_file, bool joystick, std::string* error);
void runner_setup_audio(bool capture);  // starts an empty capture
void runner_write_screenshot(const std::string& path);
void runner_write_audio(const std::string& path);
