/*
 * Opens a name without blocking, checks the open descriptor rather than the name, so that the file
 * judged is the file read, and then reads it in chunks up to a byte limit into a vector or a
 * string.
 */
#include "platform/files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int open_regular_file(const std::string &path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after close, which may change errno itself.
        errno = EINVAL;
        return -1;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

namespace {
template <typename Buffer> bool read_into(const std::string &path, Buffer &data, size_t limit) {
    data.clear();
    int fd = open_regular_file(path);
    if (fd < 0) return false;
    bool ok = true;
    char chunk[65536];
    while (data.size() < limit) {
        // With a limit of 100000, a full first read of 65536 bytes leaves 34464 to ask for in the
        // second.
        size_t want = limit - data.size() < sizeof chunk ? limit - data.size() : sizeof chunk;
        ssize_t n = ::read(fd, chunk, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        data.insert(data.end(), chunk, chunk + n);
    }
    ::close(fd);
    if (!ok) data.clear();
    return ok;
}
} // namespace

bool read_regular_file(const std::string &path, std::vector<uint8_t> &data, size_t limit) {
    return read_into(path, data, limit);
}

bool read_regular_file(const std::string &path, std::string &text, size_t limit) {
    return read_into(path, text, limit);
}
