#pragma once
// Sound files written with libsndfile: 16-bit mono WAV, or FLAC when the name ends in ".flac".
// Used by vemoplay's renders and stems, by the tracker's export and by the headless capture.
// A WAV onto something that cannot seek (a FIFO, a pipe, a terminal) is written as a stream:
// its header gives the lengths as unknown (FFFFFFFFh), as streaming programs write it.
#include <cstddef>
#include <cstdint>
#include <string>

struct SoundFile;

// True when `name` ends in ".flac" (any case): such a file is written as FLAC.
bool sound_file_is_flac_name(const std::string &name);
// Creates the file `path` the safe way (platform/files/file_replace.h): it is put in place when
// it is closed after every write succeeded, and left out otherwise. nullptr (with `error` set)
// when it cannot be created.
SoundFile *sound_file_create(const std::string &path, int rate, std::string &error);
// The same on an open descriptor (a replacement the caller commits itself); the descriptor stays
// open when the sound file is closed.
SoundFile *sound_file_create_fd(int fd, int rate, bool flac, std::string &error);
bool sound_file_write(SoundFile *f, const int16_t *samples, size_t n);
// Closes the file; false (with `error` set when given) when anything written was lost.
bool sound_file_close(SoundFile *f, std::string *error = nullptr);
