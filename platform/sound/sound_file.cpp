#include "platform/sound/sound_file.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <sndfile.h>

// Samples are gathered and handed to libsndfile a megabyte at a time: the kernel takes a large
// write for less than half the cost of the same bytes in libsndfile's own 16 KB pieces.
constexpr size_t kBufferSamples = 512 * 1024;

struct SoundFile {
    SNDFILE *file = nullptr;
    bool ok = true;
    std::vector<int16_t> buffer;
};

namespace {
SF_INFO info_for(int rate, bool flac) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = flac ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    return info;
}
} // namespace

bool sound_file_is_flac_name(const std::string &name) {
    std::string n = name;
    std::transform(n.begin(), n.end(), n.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return n.size() >= 5 && n.compare(n.size() - 5, 5, ".flac") == 0;
}

SoundFile *sound_file_create(const std::string &path, int rate, std::string &error) {
    SF_INFO info = info_for(rate, sound_file_is_flac_name(path));
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    return new SoundFile{file, true, {}};
}

SoundFile *sound_file_create_fd(int fd, int rate, bool flac, std::string &error) {
    SF_INFO info = info_for(rate, flac);
    SNDFILE *file = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
    if (file == nullptr) {
        error = sf_strerror(nullptr);
        return nullptr;
    }
    return new SoundFile{file, true, {}};
}

namespace {
void flush(SoundFile *f) {
    if (f->buffer.empty()) return;
    sf_count_t n = static_cast<sf_count_t>(f->buffer.size());
    if (sf_write_short(f->file, f->buffer.data(), n) != n) f->ok = false;
    f->buffer.clear();
}
} // namespace

bool sound_file_write(SoundFile *f, const int16_t *samples, size_t n) {
    if (f->buffer.capacity() < kBufferSamples) f->buffer.reserve(kBufferSamples);
    while (n > 0) {
        size_t take = std::min(n, kBufferSamples - f->buffer.size());
        f->buffer.insert(f->buffer.end(), samples, samples + take);
        samples += take;
        n -= take;
        if (f->buffer.size() == kBufferSamples) flush(f);
    }
    return f->ok;
}

bool sound_file_close(SoundFile *f) {
    flush(f);
    // Closed even after a failed write, so that no handle or descriptor is left behind.
    bool closed = sf_close(f->file) == 0;
    bool ok = f->ok && closed;
    delete f;
    return ok;
}
