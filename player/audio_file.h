#pragma once
// Sound files written with libsndfile: 16-bit mono WAV, or FLAC when the name ends in ".flac".
#include <cstddef>
#include <cstdint>
#include <string>

namespace vemoplay {

struct AudioFile;

// Creates the file; nullptr (with `error` set) when it cannot be created.
AudioFile *audio_file_create(const std::string &path, int rate, std::string &error);
bool audio_file_write(AudioFile *f, const int16_t *samples, size_t n);
// Closes the file; false when anything written was lost.
bool audio_file_close(AudioFile *f);

} // namespace vemoplay
