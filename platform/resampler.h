#pragma once
// Band-limited resampler from the chip's native rate (3579545 / 72 Hz) to an audio device rate.
//
// A polyphase Kaiser-windowed sinc: the pass band is flat to within 0.01 dB up to 20 kHz at a
// 48000 Hz output (in general 5/6 of the lower Nyquist frequency), everything from the lower
// Nyquist frequency up is attenuated by at least 90 dB, so nothing aliases. The output is a pure
// function of the input samples: it does not depend on how the input is split into pushes or
// the output into pulls, and runs are identical from one to the next.
//
// Output sample j is the band-limited input at time j * out_rate / in_rate, exactly: there is
// no delay, but computing it needs the input up to half a filter length (taps / 2) beyond.
// Usage: push chip samples, pull output samples. resampler_needed(r, n) tells how many more
// input samples must be pushed before n output samples can be pulled.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Resampler {
    int out_rate = 0;
    int taps = 0;               // filter length in input samples (a multiple of 4)
    int phases = 0;             // rows of the coefficient table (plus one)
    std::vector<float> coef;    // (phases + 1) rows of `taps` coefficients (taps % 4 == 0)
    std::vector<float> history; // input samples not yet consumed, plus filter context
    uint64_t step = 0;          // input samples per output sample, 32.32 fixed point
    uint64_t step_nominal = 0;  // without the drift correction
    uint64_t frac = 0;          // position of the next output within history[taps/2 - 1 ..]
    size_t base = 0;            // index in history of the first tap of the next output
};

// Prepares `r` for `out_rate` Hz output (8000..192000); returns false for other rates.
// The history starts as silence, so the first outputs lead in from zero.
bool resampler_init(Resampler &r, int out_rate);
// Appends input samples.
void resampler_push(Resampler &r, const int16_t *in, size_t n);
// Produces up to `max` output samples from what has been pushed; returns how many.
size_t resampler_pull(Resampler &r, int16_t *out, size_t max);
// Input samples still to push before `n` more outputs can be pulled.
size_t resampler_needed(const Resampler &r, size_t n);
// Speeds up (ppm > 0) or slows down the consumption of input by `ppm` parts per million, to
// follow a device clock that drifts against the chip's. 0 restores the exact ratio.
void resampler_set_drift(Resampler &r, double ppm);
