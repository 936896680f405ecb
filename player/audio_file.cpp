/*
 * Wraps a libsndfile handle together with a success flag that stays false after the first short
 * write, so a caller may ignore single write results and still learn of a loss at the close.
 * Closing also frees the object, so it must not be used afterwards.
 */
#include "player/audio_file.h"

#include <algorithm>
#include <cctype>

#include <sndfile.h>

namespace vemoplay {

struct AudioFile {
    SNDFILE *file = nullptr;
    bool ok = true;
};

namespace {
bool ends_with_flac(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The size test comes first because size() - 5 would wrap around for shorter names.
    return name.size() >= 5 && name.compare(name.size() - 5, 5, ".flac") == 0;
}
} // namespace

AudioFile *audio_file_create(const std::string &path, int rate, std::string &error) {
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = ends_with_flac(path) ? (SF_FORMAT_FLAC | SF_FORMAT_PCM_16)
                                       : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE *file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // No handle exists yet, so the null argument asks for the error of the failed open.
        error = sf_strerror(nullptr);
        return nullptr;
    }
    return new AudioFile{file, true};
}

bool audio_file_write(AudioFile *f, const int16_t *samples, size_t n) {
    sf_count_t wrote = sf_write_short(f->file, samples, static_cast<sf_count_t>(n));
    if (wrote != static_cast<sf_count_t>(n)) f->ok = false;
    return f->ok;
}

bool audio_file_close(AudioFile *f) {
    bool ok = f->ok && sf_close(f->file) == 0;
    delete f;
    return ok;
}

} // namespace vemoplay
