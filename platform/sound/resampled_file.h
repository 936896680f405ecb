#pragma once
// A sound file fed with chip samples: what is added goes through the offline resampler into the
// file, and the end gives the filter's look-ahead silence, so that the file has exactly the
// length asked for. Used by vemoplay's renders and stems and by the tracker's export.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/offline_resampler.h"
#include "platform/sound/sound_file.h"

struct ResampledFile {
    OfflineResampler resampler; // prepared by the caller (offline_resampler_init)
    SoundFile *file = nullptr;
    int64_t written = 0;  // output samples in the file
    bool ok = true;       // false once a write failed
    std::string error;    // why, once it failed
    bool sounded = false; // a sample other than silence has come
    int64_t lead = 0;     // the silence before it, not yet resampled
    std::vector<int16_t> out;
};

// Resamples `n` chip samples and writes every output they complete.
void resampled_file_add(ResampledFile &f, const int16_t *samples, size_t n);
// Ends the file at `frames` output samples (the last ones take silence after the input) and
// closes it (nothing is done without a file). False when anything written was lost.
bool resampled_file_finish(ResampledFile &f, int64_t frames);
