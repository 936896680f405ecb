// Reading a directory into the requester's list. Hidden entries (names starting with ".")
// are left out as DOS leaves out hidden files; "." and ".." are listed as DOS lists them.
#include "screen/file_list.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/dos.h"

namespace vemo {

// Two entries exist from the start because entry 1 is assigned by index, possibly before any
// directory is read. maxdir is the last used index, not a count.
std::vector<dirstruct> dir(2);
int maxdir = 0;

namespace {
// Folds ASCII letters only, whatever the locale; bytes of accented letters compare as they are.
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A "*" tries every possible length for its run, the empty one included, and matches the rest of
// the mask from there. For "*.vm2" and "a.vm2" the run "" fails at "." against "a", then the run
// "a" succeeds.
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
    return n == name.size();
}

bool entry_less(const dirstruct &a, const dirstruct &b) {
    return name_less(a.name, b.name);
}

// Keeps the `room` entries of `v` that sort first, in no particular order.
void keep_first(std::vector<dirstruct> &v, size_t room) {
    // nth_element moves the `room` smallest entries to the front without sorting them, which costs
    // less than a full sort on each call.
    if (v.size() <= room) return;
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(room), v.end(), entry_less);
    v.resize(room);
}

bool is_root() {
    return dos_getcwd() == "/";
}
} // namespace

bool mask_match(const std::string &mask, const std::string &name) {
    size_t from = 0;
    for (;;) {
        size_t to = mask.find(';', from);
        if (match_from(mask.substr(from, to == std::string::npos ? to : to - from), 0, name, 0))
            return true;
        if (to == std::string::npos) return false;
        from = to + 1;
    }
}

bool name_before(const std::string &a, const std::string &b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        char x = lower(a[i]), y = lower(b[i]);
        // The cast makes bytes above 127 sort after ASCII even where char is signed.
        if (x != y) return static_cast<uint8_t>(x) < static_cast<uint8_t>(y);
    }
    return a.size() < b.size();
}

bool name_less(const std::string &a, const std::string &b) {
    if (name_before(a, b)) return true;
    if (name_before(b, a)) return false;
    // Names differing only in case still need a fixed order: "A" comes before "a" by code.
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

bool readdir(const std::string &mask) {
    namespace fs = std::filesystem;
    const size_t room = kMaxDir - 1; // behind entry 1
    const bool root = is_root();
    std::vector<dirstruct> found;
    if (!root) {
        found.push_back({".", 0, kDirFlag});
        found.push_back({"..", 0, kDirFlag});
    }
    bool complete = true;
    std::error_code ec;
    fs::directory_iterator it(".", fs::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code e2;
        if (it->is_directory(e2)) {
            found.push_back({name, 0, kDirFlag});
        } else if (it->is_regular_file(e2) && mask_match(mask, name)) {
            // A size that cannot be read is listed as 0, because file_size then returns the
            // largest unsigned value.
            std::error_code e3;
            auto size = it->file_size(e3);
            found.push_back({name, e3 ? 0 : static_cast<int64_t>(size), 0});
        }
        // However big the directory, no more than twice the room is held while it is read.
        if (found.size() >= 2 * room) {
            // An entry dropped here already has `room` names sorting before it, so it could not
            // have been in the final list.
            keep_first(found, room);
            complete = false;
        }
    }
    if (found.size() > room) complete = false;
    keep_first(found, room);
    std::sort(found.begin(), found.end(), entry_less);
    // A name sorting before "." pushes it down: "." and ".." are put on top again.
    if (!root && found.front().name != ".") {
        found.insert(found.begin(), {{".", 0, kDirFlag}, {"..", 0, kDirFlag}});
        if (found.size() > room) {
            found.resize(room);
            complete = false;
        }
    }
    // Entries 0 and 1 survive the resize. After read_drives entry 1 is "/", so
    // set_drive_list_entry must run to bring "[DRIVES]" back.
    dir.resize(2);
    dir.insert(dir.end(), found.begin(), found.end());
    maxdir = static_cast<int>(dir.size()) - 1;
    return complete;
}

void read_drives() {
    dir.resize(2);
    dir[1] = {"/", 0, kDriveFlag};
    maxdir = 1;
}

int find_entry(const std::string &n, bool &exact) {
    // With "a", "c", "e" at 2 to 4, "d" stops at 4 and is not exact; "z" stops there too, since
    // the loop never passes maxdir. With maxdir 1 the start value 2 is pulled back to 1.
    int t = 2;
    while (t < maxdir && name_before(dir[t].name, n)) ++t;
    if (t > maxdir) t = maxdir;
    exact = t >= 2 && name_equal(dir[t].name, n);
    return t;
}

std::string full_name(const std::string &name) {
    if (!name.empty() && name[0] == '/') return name;
    std::string cwd = dos_getcwd();
    // The root directory already ends in a slash, so none is added and "/" with "x" gives "/x".
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + name;
}

bool IsAvailable(const std::string &a) {
    // A successful test leaves the program in that directory; a caller that only wants to ask must
    // change back.
    return dos_chdir(a);
}

} // namespace vemo
