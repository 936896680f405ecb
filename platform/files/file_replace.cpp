#include "platform/files/file_replace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace fs = std::filesystem;

constexpr char kTempPrefix[] = ".vemo-save-";
constexpr char kTempSuffix[] = ".tmp";
// The temporaries this process has made so far (their numbers); signal-safe to count.
std::atomic<unsigned long> g_temp_count{0};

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
        if (n == 0) errno = ENOSPC;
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

// Removes `path`, keeping errno as the failure before it left it.
void unlink_keeping_errno(const char *path) {
    int kept = errno;
    ::unlink(path);
    errno = kept;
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

std::string replace_target(const std::string &name, unsigned flags) {
    return follow_links((flags & replace_exact_name) != 0 ? name : file_name_as_on_dos(name));
}

namespace {
enum class Target { refused, regular, stream };

// What a write to `name` does: replace the regular file `path` (nothing there yet, or a file
// the user may write; `mode` gets its permission bits, `dir` its directory), write the device
// or FIFO `path` in place, or nothing (errno says why).
Target classify(const std::string &name, unsigned flags, std::string &path, std::string &dir,
                int &mode) {
    mode = -1;
    if (name.empty()) {
        errno = ENOENT;
        return Target::refused;
    }
    // The kernel's own view first: /dev/stdout onto a pipe names no file a link could reach.
    struct stat st;
    bool exists = stat(name.c_str(), &st) == 0;
    if (exists && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        path = name;
        return Target::stream;
    }
    path = replace_target(name, flags);
    if (!exists) exists = stat(path.c_str(), &st) == 0;
    if (exists) {
        if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return Target::stream;
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
            return Target::refused;
        }
        struct stat real;
        // A name that reaches a file no path leads to any more (a descriptor's link to a
        // deleted file) is not replaced.
        if (stat(path.c_str(), &real) != 0 || real.st_ino != st.st_ino ||
            real.st_dev != st.st_dev) {
            errno = ENOENT;
            return Target::refused;
        }
        if ((st.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0) {
            errno = EACCES;
            return Target::refused;
        }
        mode = static_cast<int>(st.st_mode & 07777);
    }
    fs::path p(path);
    dir = p.has_parent_path() ? p.parent_path().string() : ".";
    return Target::regular;
}

// Creates a temporary file of a fresh name in `dir`, its name in `temp` (PATH_MAX bytes), with
// the permission bits `mode` (-1: a new file's) from the start. Allocates nothing. -1 (errno
// set) when none can be made.
int create_temp(const char *dir, char *temp, int mode) {
    size_t dir_len = std::strlen(dir);
    if (dir_len + 64 >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const mode_t bits = mode >= 0 ? static_cast<mode_t>(mode & 0777) : 0666;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char *t = temp;
        std::memcpy(t, dir, dir_len);
        t += dir_len;
        *t++ = '/';
        std::memcpy(t, kTempPrefix, sizeof kTempPrefix - 1);
        t += sizeof kTempPrefix - 1;
        t = put_number(t, static_cast<unsigned long>(getpid()));
        *t++ = '-';
        t = put_number(t, ++g_temp_count);
        std::memcpy(t, kTempSuffix, sizeof kTempSuffix);
        // O_EXCL: the name is never one of an existing file or link, whoever made it.
        fd = ::open(temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, bits);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    // The umask may have narrowed the bits of a replaced file: give it back exactly its own.
    if (fd >= 0 && mode >= 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        ::close(fd);
        unlink_keeping_errno(temp);
        return -1;
    }
    return fd;
}

// Flushes and closes `fd` (the temporary file `temp`) and renames it to `path`; on failure the
// temporary file is removed.
bool finish_temp(int fd, const char *temp, const char *dir, const char *path) {
    bool ok = fsync(fd) == 0;
    int kept = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        kept = errno;
    }
    if (ok && ::rename(temp, path) != 0) {
        ok = false;
        kept = errno;
    }
    if (!ok) {
        ::unlink(temp);
        errno = kept;
        return false;
    }
    int dfd = ::open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Opens the device or FIFO `path` for writing in place.
int open_stream(const std::string &path, bool wait_for_reader) {
    int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY;
    int fd = ::open(path.c_str(), flags | (wait_for_reader ? 0 : O_NONBLOCK));
    if (fd < 0) return -1;
    if (!wait_for_reader) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void fail(FileReplacement &r) {
    if (r.error == 0) r.error = errno != 0 ? errno : EIO;
}
} // namespace

bool replace_file(const std::string &name, const void *data, size_t size, unsigned flags) {
    FileReplacement r;
    if (!replace_begin(r, name, flags)) {
        errno = r.error;
        return false;
    }
    if (!replace_write(r, data, size)) {
        replace_abandon(r);
        errno = r.error;
        return false;
    }
    if (!replace_commit(r)) {
        errno = r.error;
        return false;
    }
    return true;
}

bool replace_file_in(const char *dir, const char *path, const void *data, size_t size, int mode) {
    char temp[PATH_MAX];
    int fd = create_temp(dir, temp, mode);
    if (fd < 0) return false;
    if (!write_all(fd, data, size)) {
        ::close(fd);
        unlink_keeping_errno(temp);
        return false;
    }
    return finish_temp(fd, temp, dir, path);
}

bool replace_begin(FileReplacement &r, const std::string &name, unsigned flags) {
    r = FileReplacement{};
    errno = 0;
    switch (classify(name, flags, r.path, r.dir, r.mode)) {
    case Target::refused:
        fail(r);
        return false;
    case Target::stream:
        r.stream = true;
        r.fd = open_stream(r.path, (flags & replace_wait_for_reader) != 0);
        break;
    case Target::regular: {
        char temp[PATH_MAX];
        r.fd = create_temp(r.dir.c_str(), temp, r.mode);
        if (r.fd >= 0) r.temp = temp;
        break;
    }
    }
    if (r.fd < 0) fail(r);
    return r.fd >= 0;
}

bool replace_write(FileReplacement &r, const void *data, size_t size) {
    if (r.fd < 0 || r.error != 0) return false;
    if (write_all(r.fd, data, size)) return true;
    fail(r);
    return false;
}

bool replace_sync(FileReplacement &r) {
    if (r.fd < 0 || r.error != 0) return false;
    if (r.stream || fsync(r.fd) == 0) return true;
    fail(r);
    return false;
}

bool replace_retarget(FileReplacement &r, const std::string &name, unsigned flags) {
    if (r.fd < 0 || r.stream) return false;
    std::string path, dir;
    int mode = -1;
    errno = 0;
    if (classify(name, flags, path, dir, mode) != Target::regular) {
        fail(r);
        return false;
    }
    r.path = path;
    r.dir = dir;
    if (mode >= 0 && mode != r.mode && fchmod(r.fd, static_cast<mode_t>(mode)) != 0) {
        fail(r);
        return false;
    }
    r.mode = mode;
    return true;
}

bool replace_commit(FileReplacement &r) {
    if (r.fd < 0) return false;
    const int fd = r.fd;
    r.fd = -1;
    if (r.stream) {
        bool ok = ::close(fd) == 0 && r.error == 0;
        if (!ok) fail(r);
        return ok;
    }
    if (r.error != 0) {
        ::close(fd);
        ::unlink(r.temp.c_str());
        return false;
    }
    if (finish_temp(fd, r.temp.c_str(), r.dir.c_str(), r.path.c_str())) return true;
    fail(r);
    return false;
}

void replace_abandon(FileReplacement &r) {
    if (r.fd < 0) return;
    ::close(r.fd);
    if (!r.stream) ::unlink(r.temp.c_str());
    r.fd = -1;
}

std::string replace_error_text(int error) {
    if (error == EINVAL) return "not a file that can be written";
    if (error == ENXIO) return "no program reads from it";
    return std::strerror(error != 0 ? error : EIO);
}

namespace {
// The process number of a temporary's name (".vemo-save-PID-N.tmp"), 0 when it is none.
long temp_owner(const std::string &name) {
    const size_t pre = sizeof kTempPrefix - 1, suf = sizeof kTempSuffix - 1;
    if (name.size() <= pre + suf || name.compare(0, pre, kTempPrefix) != 0 ||
        name.compare(name.size() - suf, suf, kTempSuffix) != 0)
        return 0;
    const std::string middle = name.substr(pre, name.size() - pre - suf);
    const size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 9) return 0;
    for (size_t i = 0; i < middle.size(); ++i)
        if (i != dash && (middle[i] < '0' || middle[i] > '9')) return 0;
    return std::stol(middle.substr(0, dash));
}

bool process_gone(long pid) {
    if (pid == getpid()) return g_temp_count.load() == 0;
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
} // namespace

int remove_leftover_temporaries(const std::string &dir) {
    int removed = 0;
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return 0;
    while (dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        const long pid = temp_owner(name);
        if (pid <= 0) continue;
        struct stat st;
        if (fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode) || st.st_uid != geteuid() || !process_gone(pid))
            continue;
        if (unlinkat(dirfd(d), name.c_str(), 0) == 0) ++removed;
    }
    closedir(d);
    return removed;
}
