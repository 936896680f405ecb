#pragma once
// A sound file's samples as libsndfile reads them (16-bit, the channels interleaved), for the
// tests of what the programs write; empty when the file cannot be read.
#include <sndfile.h>

#include <cstdint>
#include <string>
#include <vector>

inline std::vector<int16_t> sound_samples(const std::string &path, int *rate = nullptr) {
    SF_INFO info = {};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return {};
    std::vector<int16_t> s(static_cast<size_t>(info.frames * info.channels));
    sf_read_short(f, s.data(), static_cast<sf_count_t>(s.size()));
    sf_close(f);
    if (rate != nullptr) *rate = info.samplerate;
    return s;
}
