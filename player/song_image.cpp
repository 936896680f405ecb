/*
 * Reads a song file into one memory block and checks its tables against the size given. Loading
 * judges the size alone, so a damaged song still loads; the check returns the first fault it meets
 * as text, or an empty string.
 */
#include "player/song_image.h"

#include <cerrno>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/regular_file.h"
#include "player/player_state.h"

namespace vemoplay {

ImageLoad load_song_image(const std::string &path, std::vector<uint8_t> &image) {
    // Opened without blocking and refused unless it is a regular file: a FIFO, a device or a
    // directory has nothing to play from, and a FIFO without a writer would never answer.
    int fd = open_regular_file(path);
    if (fd < 0) return ImageLoad::cannot_open;
    struct stat st;
    if (fstat(fd, &st) != 0 || st.st_size < 0) {
        ::close(fd);
        return ImageLoad::cannot_open;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxImageSize) {
        ::close(fd);
        return ImageLoad::no_memory;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    try {
        image.assign(size + 1, 0);
    } catch (const std::bad_alloc &) {
        ::close(fd);
        return ImageLoad::no_memory;
    }
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::read(fd, image.data() + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // The loop also ends at end of file or a read error, so got can be below size; the buffer was
    // zeroed beforehand, so the byte kept after the data is zero either way.
    image.resize(got + 1);
    return ImageLoad::ok;
}

std::string describe_image_damage(const std::vector<uint8_t> &image, size_t file_size) {
    // This comes first because the checks below index the tables without looking at the size
    // again.
    if (file_size < sf_tracks)
        return "the file is shorter than the tables of a song (" + std::to_string(file_size) +
               " bytes)";
    const uint8_t *d = image.data();
    if (d[4] != 9)
        return "it is not a song file of the current layout (version " + std::to_string(d[4]) + ")";
    // The division drops an incomplete last track.
    size_t stored = (file_size - sf_tracks) / sf_track_size;
    if (d[sf_length] < 1 || d[sf_length] > 128)
        return "its song length " + std::to_string(d[sf_length]) + " is outside 1..128";
    if (d[sf_restart] >= d[sf_length])
        return "its restart position " + std::to_string(d[sf_restart]) +
               " is not below the song length";
    for (int pos = 0; pos < d[sf_length]; ++pos) {
        int p = d[sf_order + pos];
        // Must precede the track lookup, which p indexes.
        if (p >= 64) return "its order list names pattern " + std::to_string(p);
        for (int c = 0; c < 9; ++c) {
            int t = d[sf_trackorder + 9 * p + c];
            // With 20 tracks stored, 0 to 20 pass and 21 is reported.
            if (t > static_cast<int>(stored))
                return "pattern " + std::to_string(p) + " uses track " + std::to_string(t) +
                       " of " + std::to_string(stored) + " stored";
        }
    }
    return "";
}

} // namespace vemoplay
