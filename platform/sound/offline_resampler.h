#pragma once
// The resampler of the offline renders (sound files, stems, the tracker's export, the headless
// capture): libsoxr, from the chip's native rate (3579545 / 72 Hz) to a file's rate.
//
// The pass band is flat within 0.01 dB to 20 kHz at 44100 Hz and above (to 0.9 of the lower
// Nyquist frequency below that); everything from the lower Nyquist frequency up (aliases, and
// the input's images) is attenuated by more than 100 dB. It costs a little less than soxr's
// "HQ" recipe, whose pass band and stop band it has, at the precision those bounds need
// (tests/platform/sound_bench.cpp measures both, and the live resampler, side by side).
//
// Output sample j is the band-limited input at time j * out_rate / in_rate: linear phase, no
// delay. The output is a pure function of the input samples: it does not depend on how the
// input is split into pieces, and runs are identical from one to the next (no dither, one
// thread per resampler). The live path keeps its own resampler (resampler.h), whose ratio
// follows the device's clock.
#include <cstddef>
#include <cstdint>
#include <vector>

struct soxr;

struct OfflineResampler {
    soxr *s = nullptr;
    int out_rate = 0;
    int64_t produced = 0; // output samples handed out so far
    double ratio = 0;     // output samples per input sample

    OfflineResampler() = default;
    OfflineResampler(const OfflineResampler &) = delete;
    OfflineResampler &operator=(const OfflineResampler &) = delete;
    OfflineResampler(OfflineResampler &&o) noexcept;
    OfflineResampler &operator=(OfflineResampler &&o) noexcept;
    ~OfflineResampler();
};

// Prepares `r` for `out_rate` Hz output (8000..192000); false for other rates.
bool offline_resampler_init(OfflineResampler &r, int out_rate);
// Resamples `n` chip samples and appends every output sample they complete to `out`.
void offline_resampler_push(OfflineResampler &r, const int16_t *in, size_t n,
                            std::vector<int16_t> &out);
// Appends output samples until `frames` have been handed out in all: those beyond the input
// take silence after it. (Nothing when as many have been handed out already.)
void offline_resampler_end_at(OfflineResampler &r, int64_t frames, std::vector<int16_t> &out);
// The output length of `chip_samples` input samples at `out_rate` Hz (rounded).
int64_t offline_resampled_length(int64_t chip_samples, int out_rate);
