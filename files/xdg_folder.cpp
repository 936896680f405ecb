/*
 * Works out the path and one ready string per folder level first, so that making the folders later
 * only walks that list.
 */
#include "files/xdg_folder.h"

#include <cstdlib>
#include <sys/stat.h>

namespace vemo {

XdgFolder xdg_folder(const char *variable, const std::string &home_relative) {
    XdgFolder f;
    std::string base;
    const char *set = std::getenv(variable);
    const char *home = std::getenv("HOME");
    std::string below; // the part of the path that may have to be made
    if (set != nullptr && set[0] == '/') {
        below = set;
    } else if (home != nullptr && home[0] == '/') {
        // Kept out of `below`, so the home folder itself is never made.
        base = home;
        below = "/" + home_relative;
    } else {
        return f;
    }
    size_t from = 1;
    while (from <= below.size()) {
        size_t slash = below.find('/', from);
        if (slash == std::string::npos) slash = below.size();
        if (slash > from) {
            // Takes the slash before the name too; empty names are skipped: "/a//b/" gives "/a",
            // then "/a/b".
            base += below.substr(from - 1, slash - from + 1);
            f.parents.push_back(base);
        }
        from = slash + 1;
    }
    f.dir = base + "/vemo";
    f.parents.push_back(f.dir);
    return f;
}

bool xdg_make_folder(const XdgFolder &folder) {
    if (folder.dir.empty()) return false;
    // Results are ignored because a level may already exist; the stat below decides.
    for (const std::string &d : folder.parents) mkdir(d.c_str(), 0700);
    struct stat st;
    return stat(folder.dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace vemo
