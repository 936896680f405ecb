// Reading a directory into the requester's list. Hidden entries (names starting with ".")
// are left out as DOS leaves out hidden files; "." and ".." are listed as DOS lists them.
#include "screen/file_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dos.h"

namespace vemo {

dirstruct dir[kMaxDir + 1];
int maxdir = 0;

namespace {
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Compares mask from m on with name from n on. A "*" tries every possible length for its run, the
// empty one included: "*.ins" against "a.ins" fails with length 0 and succeeds with length 1.
bool match_from(const std::string &mask, size_t m, const std::string &name, size_t n) {
    while (m < mask.size()) {
        if (mask[m] == '*') {
            for (size_t k = n; k <= name.size(); ++k)
                if (match_from(mask, m + 1, name, k)) return true;
            return false;
        }
        if (n >= name.size()) return false;
        if (mask[m] != '?' && lower(mask[m]) != lower(name[n])) return false;
        ++m;
        ++n;
    }
    // The mask is used up, so the name must be too: "a" does not match "ab".
    return n == name.size();
}

void append(const std::string &name, int64_t size, uint8_t flag) {
    // Entries past the limit are dropped silently. Indexes count from 1, so dir[kMaxDir] is the
    // last usable one.
    if (maxdir >= kMaxDir) return;
    ++maxdir;
    dir[maxdir] = {name, size, flag};
}

bool is_root() {
    return dos_getcwd() == "/";
}
} // namespace

bool mask_match(const std::string &mask, const std::string &name) {
    return match_from(mask, 0, name, 0);
}

bool name_before(const std::string &a, const std::string &b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        char x = lower(a[i]), y = lower(b[i]);
        // Compared unsigned, so bytes from 0x80 up sort after the ASCII characters instead of
        // before them.
        if (x != y) return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    }
    return a.size() < b.size();
}

bool name_less(const std::string &a, const std::string &b) {
    if (name_before(a, b)) return true;
    if (name_before(b, a)) return false;
    // Breaks the tie between names differing just in case: "A" comes before "a". This gives the
    // sort a definite order for them.
    return a < b;
}

bool name_equal(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

void set_drive_list_entry() {
    dir[1] = {"[DRIVES]", 0, kDriveListFlag};
}

void readdir(const std::string &mask) {
    namespace fs = std::filesystem;
    // Entry 1 is counted but not written; callers set it with set_drive_list_entry.
    maxdir = 1;
    std::vector<dirstruct> dirs, files;
    std::error_code ec;
    // Errors go to ec rather than being thrown: an unreadable directory ends the loop at once, and
    // a failure on the way keeps the entries read so far.
    fs::directory_iterator it(".", fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code e2;
        if (it->is_directory(e2)) {
            dirs.push_back({name, 0, kDirFlag});
        } else if (it->is_regular_file(e2) && mask_match(mask, name)) {
            std::error_code e3;
            auto size = it->file_size(e3);
            files.push_back({name, e3 ? 0 : static_cast<int64_t>(size), 0});
        }
    }
    if (!is_root()) {
        append(".", 0, kDirFlag);
        append("..", 0, kDirFlag);
    }
    // Directories go in before files, so when the list is full it is files that are lost first.
    // The sort afterwards mixes the two kinds.
    for (const dirstruct &d : dirs) append(d.name, d.size, d.flag);
    for (const dirstruct &f : files) append(f.name, f.size, f.flag);
    std::sort(dir + 2, dir + maxdir + 1,
              [](const dirstruct &a, const dirstruct &b) { return name_less(a.name, b.name); });
    // A name sorting before "." pushes it down: "." and ".." are put on top again.
    if (maxdir >= 2 && dir[2].name != "." && !is_root()) {
        // Makes room for two entries, moving from the end down so that none is overwritten before
        // it has moved. With 1000 entries n is 998, and the last two fall out to stay within the
        // array.
        int n = maxdir < kMaxDir - 1 ? maxdir : kMaxDir - 2;
        for (int i = n; i >= 2; --i) dir[i + 2] = dir[i];
        dir[2] = {".", 0, kDirFlag};
        dir[3] = {"..", 0, kDirFlag};
        maxdir = n + 2;
    }
}

void read_drives() {
    // Overwrites the "[DRIVES]" entry, which has to be set again before a directory is shown.
    dir[1] = {"/", 0, kDriveFlag};
    maxdir = 1;
}

std::string full_name(const std::string &name) {
    if (!name.empty() && name[0] == '/') return name;
    std::string cwd = dos_getcwd();
    // The root directory already ends in a slash: "/" and "a" give "/a", "/x" and "a" give "/x/a".
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + name;
}

bool IsAvailable(const std::string &a) {
    // A successful test leaves the program in that directory; a caller that just wants to know
    // must change back.
    return dos_chdir(a);
}

} // namespace vemo
