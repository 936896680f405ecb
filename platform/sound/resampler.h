#pragma once
// Band-limited resampler from the chip's native rate (3579545 / 72 Hz) to an audio device rate.
//
// A polyphase Kaiser-windowed sinc: the pass band is flat to within 0.01 dB up to 20 kHz at a
// 48000 Hz output (in general 5/6 of the lower Nyquist frequency), everything from the lower
// Nyquist frequency up is attenuated by at least 100 dB, so nothing aliases. The output is a pure
// function of the input samples: it does not depend on how the input is split into pushes or
// the output into pulls, and runs are identical from one to the next (fixed lanes, fixed order
// of the sums).
//
// Output rates at or below half the chip's rate first halve the input rate once or more with a
// short symmetric filter, so that the polyphase filter runs on fewer input samples: lower rates
// cost less.
//
// Output sample j is the band-limited input at time j * out_rate / in_rate, exactly: there is
// no delay, but computing it needs the input up to resampler_lookahead(r) samples beyond.
// Usage: push chip samples, pull output samples. resampler_needed(r, n) tells how many more
// input samples must be pushed before n output samples can be pulled.
#include <cstddef>
#include <cstdint>
#include <vector>

// A filter that halves the sample rate: output m is the filtered input at input time 2m.
struct HalvingStage {
    int half = 0;           // the filter has 2 * half + 1 taps, centred on tap `half`
    int lead = 0;           // zeros in front of them, for whole lanes
    std::vector<float> h;   // lead zeros, then the 2 * half + 1 taps
    std::vector<float> buf; // input not yet consumed, with the filter's context before it
    size_t next = 0;        // index in buf of the first (non-zero) tap of the next output
    size_t quiet_from = 0;  // buf holds nothing but silence from here on
};

struct Resampler {
    int out_rate = 0;
    int taps = 0;               // polyphase filter length in (halved) input samples, % 8 == 0
    int phases = 0;             // rows of the coefficient table (plus one)
    int halvings = 0;           // halving stages before the polyphase filter
    HalvingStage stages[4];     // the first `halvings` are in use
    std::vector<float> coef;    // (phases + 1) rows of `taps` coefficients
    std::vector<float> history; // (halved) input not yet consumed, plus filter context
    std::vector<float> scratch; // the input being pushed, through the stages
    std::vector<float> halved;  // (the same, a stage further)
    size_t quiet_from = 0;      // history holds nothing but silence from here on: silence out
    uint64_t step = 0;          // (halved) input samples per output sample, 32.32 fixed point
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
// How far beyond an output's own time (in chip samples) the input must reach to compute it.
double resampler_lookahead(const Resampler &r);
// Speeds up (ppm > 0) or slows down the consumption of input by `ppm` parts per million, to
// follow a device clock that drifts against the chip's (at most 50000 ppm either way).
// 0 restores the exact ratio.
void resampler_set_drift(Resampler &r, double ppm);
