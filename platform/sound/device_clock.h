#pragma once
// Following the audio device's clock: how fast the device takes samples, measured against
// machine time, and the resampler's drift correction that keeps the live chain on its target.
//
// Two parts. The device's rate is measured by a least-squares line through the (machine time,
// frames asked for) of the callbacks, the older ones weighing less (a time constant of a few
// seconds): callbacks that come early or late, in pairs or in bursts, move it little, and a
// steady device clock a few percent off is known within a second. The correction matching that
// rate, less three standard errors of the measurement, makes the chain take chip samples as fast
// as the device plays them. On top, the least
// lag of the last two seconds of callbacks (chip samples short of the goal) is kept at its
// target by a small proportional term, so the chain settles where it should and stays there.
// Neither drops nor repeats a sample: the ratio changes, smoothly, and that is all.
#include <cstddef>
#include <cstdint>
#include <vector>

struct DeviceClock {
    int rate = 0, frames = 0;
    // The weighted sums of the line, with the newest callback at (0, 0).
    double w = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
    double span_s = 0; // machine time the measurement covers
    int64_t last_ns = 0;
    int last_frames = 0;
    int callbacks = 0;
    // The lag after each of the last callbacks.
    std::vector<int64_t> lags;
    size_t lag_count = 0;
    double rate_ppm = 0;       // the device's rate against the nominal one (0 until measured)
    double rate_error_ppm = 0; // the measurement's standard error
    double ppm = 0;            // the drift correction for the resampler
};

// Starts over (at open, and when the chain skipped ahead) for a device of `rate` Hz pulling
// `frames` per callback.
void device_clock_reset(DeviceClock &c, int rate, int frames);
// A callback at machine time `now_ns` asked for `frames`; after it, the chip's rendering was
// `*lag` samples short of the goal (null: the callback played nothing of the chip yet), `target`
// is where it should be. Returns the resampler's drift correction (ppm, positive: take input
// faster), at most 50000 either way.
double device_clock_update(DeviceClock &c, int64_t now_ns, int frames, const int64_t *lag,
                           int64_t target);
