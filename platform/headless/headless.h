#pragma once
// The headless driver, as the platform's start and stop see it (the script commands the
// program adds are in platform/platform.h).
#include <string>

// Reads the script (a bad one ends the process with its message and exit code 2) and runs it at
// the input poll points from now on; an empty path runs no script.
bool headless_load_script(const std::string &path);
void headless_close();
