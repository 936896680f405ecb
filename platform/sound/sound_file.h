#pragma once
// Sound files written with libsndfile: 16-bit mono WAV, or FLAC when the name ends in ".flac".
// Used by vemoplay's renders and stems and by the tracker's export.
#include <cstddef>
#include <cstdint>
#include <string>

struct SoundFile;

// True when `name` ends in ".flac" (any case): such a file is written as FLAC.
bool sound_file_is_flac_name(const std::string &name);
// Creates the file; nullptr (with `error` set) when it cannot be created.
SoundFile *sound_file_create(const std::string &path, int rate, std::string &error);
// The same on an open descriptor (a file made beside its target, platform/files/file_replace.h);
// the descriptor stays open when the sound file is closed.
SoundFile *sound_file_create_fd(int fd, int rate, bool flac, std::string &error);
bool sound_file_write(SoundFile *f, const int16_t *samples, size_t n);
// Closes the file; false when anything written was lost.
bool sound_file_close(SoundFile *f);
