#include "platform/files/file_replace.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool same_ignoring_case(const std::string &a, const std::string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// Appends the decimal digits of `v` at `out` (no allocation); returns the new end.
char *put_number(char *out, unsigned long v) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) *out++ = digits[--n];
    return out;
}

bool write_all(int fd, const void *data, size_t size) {
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The file a link finally names (the link's own path when it is not a link).
std::string follow_links(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        char target[PATH_MAX];
        ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
        if (n <= 0) return path;
        target[n] = 0;
        fs::path t(target);
        path = (t.is_absolute() ? t : fs::path(path).parent_path() / t).string();
    }
    return path;
}
} // namespace

std::string file_name_as_on_dos(const std::string &name) {
    struct stat st;
    if (lstat(name.c_str(), &st) == 0) return name;
    fs::path p(name);
    std::string dir = p.has_parent_path() ? p.parent_path().string() : ".";
    std::string base = p.filename().string();
    std::string found;
    if (DIR *d = opendir(dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (same_ignoring_case(n, base) && (found.empty() || n < found)) found = n;
        }
        closedir(d);
    }
    if (found.empty()) return name;
    return p.has_parent_path() ? (p.parent_path() / found).string() : found;
}

namespace {
// The file a save to `name` writes (links followed) and its directory, when it may be replaced:
// nothing there yet, or a regular file the user may write. `mode` gets its permission bits.
bool replaceable(const std::string &name, std::string &path, std::string &dir, int &mode) {
    if (name.empty()) return false;
    path = follow_links(file_name_as_on_dos(name));
    mode = -1;
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        if ((st.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0) return false;
        mode = static_cast<int>(st.st_mode & 07777);
    }
    fs::path p(path);
    dir = p.has_parent_path() ? p.parent_path().string() : ".";
    return true;
}

// Creates a temporary file of a fresh name in `dir`, its name in `temp` (PATH_MAX bytes).
// Allocates nothing. -1 when none can be made.
int create_temp(const char *dir, char *temp) {
    static unsigned long counter = 0;
    size_t dir_len = std::strlen(dir);
    if (dir_len + 64 >= PATH_MAX) return -1;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char *t = temp;
        std::memcpy(t, dir, dir_len);
        t += dir_len;
        const char prefix[] = "/.vemo-save-";
        std::memcpy(t, prefix, sizeof prefix - 1);
        t += sizeof prefix - 1;
        t = put_number(t, static_cast<unsigned long>(getpid()));
        *t++ = '-';
        t = put_number(t, ++counter);
        std::memcpy(t, ".tmp", 5);
        // O_EXCL: the name is never one of an existing file, whoever made it.
        fd = ::open(temp, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    return fd;
}

// Flushes and closes `fd` (the temporary file `temp`) and renames it to `path`; on failure the
// temporary file is removed.
bool finish_temp(int fd, const char *temp, const char *dir, const char *path, int mode) {
    bool ok = true;
    if (mode >= 0) ok = fchmod(fd, static_cast<mode_t>(mode)) == 0;
    if (ok) ok = fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(temp, path) == 0;
    if (!ok) {
        ::unlink(temp);
        return false;
    }
    int dfd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}
} // namespace

bool replace_file(const std::string &name, const void *data, size_t size) {
    std::string path, dir;
    int mode = -1;
    if (!replaceable(name, path, dir, mode)) return false;
    return replace_file_in(dir.c_str(), path.c_str(), data, size, mode);
}

bool replace_file_in(const char *dir, const char *path, const void *data, size_t size, int mode) {
    char temp[PATH_MAX];
    int fd = create_temp(dir, temp);
    if (fd < 0) return false;
    if (!write_all(fd, data, size)) {
        ::close(fd);
        ::unlink(temp);
        return false;
    }
    return finish_temp(fd, temp, dir, path, mode);
}

bool replace_begin(FileReplacement &r, const std::string &name) {
    r = FileReplacement{};
    if (!replaceable(name, r.path, r.dir, r.mode)) return false;
    char temp[PATH_MAX];
    r.fd = create_temp(r.dir.c_str(), temp);
    if (r.fd < 0) return false;
    r.temp = temp;
    return true;
}

bool replace_commit(FileReplacement &r) {
    if (r.fd < 0) return false;
    bool ok = finish_temp(r.fd, r.temp.c_str(), r.dir.c_str(), r.path.c_str(), r.mode);
    r.fd = -1;
    return ok;
}

void replace_abandon(FileReplacement &r) {
    if (r.fd < 0) return;
    ::close(r.fd);
    ::unlink(r.temp.c_str());
    r.fd = -1;
}
