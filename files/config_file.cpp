#include "files/config_file.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "files/xdg_folder.h"
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/files/file_replace.h"
#include "platform/files/regular_file.h"
#include "platform/keyboard.h"
#include "screen/editor_hooks.h"

namespace vemo {

std::string workdir;
std::string directories[3];
std::string songdir, insdir, moddir;
std::string starterdir;

namespace {
constexpr const char *kConfigName = "VEMO.cfg";
constexpr size_t kMostRead = 16 << 20; // three lines; far more than any real one

bool same_ignoring_case(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto l = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (l(a[i]) != l(b[i])) return false;
    }
    return true;
}

// The name under which the configuration file exists in `dir` ("VEMO.cfg" first), or "". Any
// kind of file counts: one that is not a regular file gives no settings and is never replaced,
// but it still stands for the configuration of that folder.
std::string existing_config(const std::string &dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(fs::path(dir) / kConfigName, ec))) return kConfigName;
    std::string found;
    fs::directory_iterator it(dir.empty() ? "." : dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (same_ignoring_case(name, kConfigName) && (found.empty() || name < found)) found = name;
    }
    return found;
}

XdgFolder config_folder() {
    return xdg_folder("XDG_CONFIG_HOME", ".config");
}

void take_into_use() {
    songdir = directories[0];
    insdir = directories[1];
    moddir = directories[2];
}

// Makes `dir` current; "" means the current directory. On failure the previous one is
// current again.
bool enter_dir(const std::string &dir) {
    if (dir.empty()) return true;
    std::string before = dos_getcwd();
    if (dos_chdir(dir)) return true;
    dos_chdir(before);
    return false;
}

void check_dir(const std::string &dir, const char *message) {
    if (enter_dir(dir)) return;
    editor_hooks.clearline(false);
    GotoXY(1, 4);
    TextColor(15);
    TextBackground(0);
    Write("\a");
    Write(message);
    if (editor_hooks.ReadKey2() == 0) ReadKey();
    editor_hooks.clearline(true);
}
} // namespace

std::string config_file_path() {
    namespace fs = std::filesystem;
    std::string start = workdir.empty() ? std::string(".") : workdir;
    std::string name = existing_config(start);
    if (!name.empty()) return (fs::path(start) / name).string();
    XdgFolder folder = config_folder();
    if (folder.dir.empty()) return (fs::path(start) / kConfigName).string();
    name = existing_config(folder.dir);
    return (fs::path(folder.dir) / (name.empty() ? kConfigName : name)).string();
}

void readconfig() {
    std::string path = config_file_path();
    for (std::string &d : directories) d.clear();
    std::string text;
    // Read without blocking; a name that is not a regular file gives no settings.
    if (read_regular_file(path, text, kMostRead)) {
        std::istringstream in(text);
        // Each line gives its first 50 characters; the rest of a longer line is skipped.
        for (std::string &d : directories) {
            int c = in.get();
            if (c == EOF) break;
            for (; c != EOF && c != '\n'; c = in.get())
                if (d.size() < kDirSettingLength + 1) d += static_cast<char>(c);
            if (!d.empty() && d.back() == '\r') d.pop_back();
            if (d.size() > kDirSettingLength) d.resize(kDirSettingLength);
        }
    }
    take_into_use();
}

bool writeconfig() {
    dos_chdir(workdir);
    std::string path = config_file_path();
    // The configuration's own folder is made on its first save.
    XdgFolder folder = config_folder();
    if (!folder.dir.empty() && std::filesystem::path(path).parent_path() == folder.dir)
        xdg_make_folder(folder);
    std::string text;
    for (const std::string &d : directories) text += d + "\r\n";
    bool ok = replace_file(path, text.data(), text.size());
    take_into_use();
    return ok;
}

void checksongdir() {
    check_dir(songdir, "Songdirectory invalid - press any key.");
}

void checkmoddir() {
    check_dir(moddir, "Moduledirectory invalid - press any key.");
}

void checkinsdir_to_load() {
    std::string dir = insdir.empty() ? starterdir : insdir;
    if (!enter_dir(dir)) Write("\a");
}

void checkinsdir_to_save() {
    std::string dir = insdir;
    std::error_code ec;
    if (!dir.empty() && !starterdir.empty() && std::filesystem::equivalent(dir, starterdir, ec))
        dir = directories[1];
    if (!enter_dir(dir)) Write("\a");
}

void back_to_workdir() {
    dos_chdir(workdir);
}

} // namespace vemo
