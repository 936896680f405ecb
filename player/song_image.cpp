#include "player/song_image.h"

#include <cstdio>
#include <new>

#include <sys/stat.h>

#include "player/player_state.h"

namespace vemoplay {

ImageLoad load_song_image(const std::string &path, std::vector<uint8_t> &image) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return ImageLoad::cannot_open;
    struct stat st;
    long size = -1;
    if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size < 0) {
        // Not a file that can be measured (a directory, a device): nothing to play from.
        std::fclose(f);
        return ImageLoad::cannot_open;
    }
    if (static_cast<unsigned long>(size) > kMaxImageSize) {
        std::fclose(f);
        return ImageLoad::no_memory;
    }
    try {
        image.assign(static_cast<size_t>(size) + 1, 0);
    } catch (const std::bad_alloc &) {
        std::fclose(f);
        return ImageLoad::no_memory;
    }
    size_t got = std::fread(image.data(), 1, static_cast<size_t>(size), f);
    std::fclose(f);
    image.resize(got + 1);
    return ImageLoad::ok;
}

std::string describe_image_damage(const std::vector<uint8_t> &image, size_t file_size) {
    if (file_size < sf_tracks)
        return "the file is shorter than the tables of a song (" + std::to_string(file_size) +
               " bytes)";
    const uint8_t *d = image.data();
    if (d[4] != 9)
        return "it is not a song file of the current layout (version " + std::to_string(d[4]) + ")";
    size_t stored = (file_size - sf_tracks) / sf_track_size;
    if (d[sf_length] < 1 || d[sf_length] > 128)
        return "its song length " + std::to_string(d[sf_length]) + " is outside 1..128";
    if (d[sf_restart] >= d[sf_length])
        return "its restart position " + std::to_string(d[sf_restart]) +
               " is not below the song length";
    for (int pos = 0; pos < d[sf_length]; ++pos) {
        int p = d[sf_order + pos];
        if (p >= 64) return "its order list names pattern " + std::to_string(p);
        for (int c = 0; c < 9; ++c) {
            int t = d[sf_trackorder + 9 * p + c];
            if (t > static_cast<int>(stored))
                return "pattern " + std::to_string(p) + " uses track " + std::to_string(t) +
                       " of " + std::to_string(stored) + " stored";
        }
    }
    return "";
}

} // namespace vemoplay
