#include "files/config_file.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <system_error>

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

// The name under which the configuration file exists in `dir` ("VEMO.cfg" first), or "".
std::string existing_config(const std::string &dir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_regular_file(fs::path(dir) / kConfigName, ec)) return kConfigName;
    std::string found;
    fs::directory_iterator it(dir.empty() ? "." : dir, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        std::error_code e2;
        if (same_ignoring_case(name, kConfigName) && it->is_regular_file(e2) &&
            (found.empty() || name < found))
            found = name;
    }
    return found;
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

void readconfig() {
    std::string name = existing_config(".");
    for (std::string &d : directories) d.clear();
    std::string text;
    // Read without blocking; a name that is not a regular file gives no settings.
    if (!name.empty() && read_regular_file(name, text, kMostRead)) {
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
    std::string name = existing_config(".");
    if (name.empty()) name = kConfigName;
    std::string text;
    for (const std::string &d : directories) text += d + "\r\n";
    bool ok = replace_file(name, text.data(), text.size());
    take_into_use();
    return ok;
}

void checksongdir() {
    check_dir(songdir, "Songdirectory invalid - press any key.");
}

void checkmoddir() {
    check_dir(moddir, "Moduledirectory invalid - press any key.");
}

void checkinsdir() {
    if (!enter_dir(insdir)) Write("\a");
}

void back_to_workdir() {
    dos_chdir(workdir);
}

} // namespace vemo
