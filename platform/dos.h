#pragma once
// Current-directory services of DOS, on POSIX paths.
#include <string>

std::string dos_getcwd();                // the current directory
bool dos_chdir(const std::string &path); // false when it cannot be entered
