#pragma once
// A sound file fed with chip samples: what is added goes through the offline resampler into the
// file, and the end gives the filter's look-ahead silence, so that the file has exactly the
// length asked for. Used by vemoplay's renders and stems and by the tracker's export.
//
// A fade-out over the file's last `fade` samples: those are held back (in a ring of that many)
// until the end is known, then scaled by a gain falling linearly from 1 on the first of them to
// exactly 0 on the last sample of the file. A file shorter than the fade fades over its whole
// length.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/offline_resampler.h"
#include "platform/sound/sound_file.h"

struct ResampledFile {
    OfflineResampler resampler; // prepared by the caller (offline_resampler_init)
    SoundFile *file = nullptr;
    int64_t written = 0;  // output samples made (in the file, or held for the fade)
    bool ok = true;       // false once a write failed
    std::string error;    // why, once it failed
    int64_t fade = 0;     // output samples that fade out at the end; 0: none
    bool sounded = false; // a sample other than silence has come
    int64_t lead = 0;     // the silence before it, not yet resampled
    std::vector<int16_t> out;
    std::vector<int16_t> held; // the latest min(written, fade) samples, a ring from held_at
    size_t held_at = 0;
};

// Resamples `n` chip samples and writes every output they complete.
void resampled_file_add(ResampledFile &f, const int16_t *samples, size_t n);
// Ends the file at `frames` output samples (the last ones take silence after the input), fades
// it out and closes it (nothing is done without a file). False when anything written was lost.
bool resampled_file_finish(ResampledFile &f, int64_t frames);

// The fade-out's samples for `seconds` at `rate` Hz (0 for none).
int64_t fade_samples(double seconds, int rate);
// Scales s[0 .. n) by a gain falling linearly from 1 at s[0] to exactly 0 at s[n - 1].
void fade_out(int16_t *s, size_t n);
