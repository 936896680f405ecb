// Current-directory services on POSIX paths.
#include "platform/dos.h"

#include <filesystem>
#include <system_error>

// Both calls report failure through an error_code instead of throwing: dos_getcwd returns an empty
// string, dos_chdir false.
std::string dos_getcwd() {
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? std::string() : p.string();
}

bool dos_chdir(const std::string &path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::current_path(path, ec);
    return !ec;
}
