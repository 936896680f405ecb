/*
 * Finds the installed data by resolving a relative path from the running executable's folder,
 * giving an empty string when any step fails.
 */
#include "files/installed_data.h"

#include <filesystem>
#include <system_error>

#ifndef VEMO_DATA_FROM_BIN
#define VEMO_DATA_FROM_BIN "../share/vemo"
#endif

namespace vemo {

const char *installed_data_from_programs() {
    return VEMO_DATA_FROM_BIN;
}

std::string installed_data_dir_for(const std::string &program) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An absolute VEMO_DATA_FROM_BIN would replace the program's folder here, as operator/ does.
    fs::path data = fs::path(program).parent_path() / installed_data_from_programs();
    // Fails through ec on a missing path; /usr/bin/x gives /usr/share/vemo by default.
    fs::path found = fs::canonical(data, ec);
    if (ec || !fs::is_directory(found, ec)) return "";
    return found.string();
}

std::string starter_instrument_dir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Linux's link to the running executable, independent of PATH and argv.
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return "";
    std::string data = installed_data_dir_for(self.string());
    if (data.empty()) return "";
    fs::path instruments = fs::path(data) / "instruments";
    return fs::is_directory(instruments, ec) ? instruments.string() : "";
}

} // namespace vemo
