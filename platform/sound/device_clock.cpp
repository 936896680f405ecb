#include "platform/sound/device_clock.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double time_constant_s = 4;     // how fast old callbacks weigh less
constexpr double measured_after_s = 0.25; // machine time before the rate is trusted
constexpr double window_s = 2;            // the least lag is taken over this much
constexpr double deadband = 2;            // samples of lag error left uncorrected (rounding)
constexpr double ppm_per_sample = 20;     // lag correction beyond the deadband
constexpr double rate_deadband_ppm = 50;  // a rate this close is left to the lag correction
constexpr double max_lag_ppm = 5000;
constexpr double max_ppm = 50000;
} // namespace

void device_clock_reset(DeviceClock &c, int rate, int frames) {
    std::vector<int64_t> lags =
        std::move(c.lags); // its room is kept: no allocation on the audio thread
    c = DeviceClock{};
    c.rate = rate;
    c.frames = std::max(1, frames);
    size_t window = size_t(std::ceil(window_s * rate / c.frames));
    lags.assign(std::clamp<size_t>(window, 8, 4096), 0);
    c.lags = std::move(lags);
}

double device_clock_update(DeviceClock &c, int64_t now_ns, int frames, const int64_t *lag,
                           int64_t target) {
    // The line through (time, frames so far): move the points so the newest is at (0, 0).
    if (c.callbacks > 0) {
        double dt = double(now_ns - c.last_ns) / 1e9, df = c.last_frames;
        c.sxy += -dt * c.sy - df * c.sx + c.w * dt * df;
        c.sxx += -2 * dt * c.sx + c.w * dt * dt;
        c.syy += -2 * df * c.sy + c.w * df * df;
        c.sx -= c.w * dt;
        c.sy -= c.w * df;
        double keep = 1 / (1 + std::max(0.0, dt) / time_constant_s); // about exp(-dt / T)
        c.w *= keep, c.sx *= keep, c.sy *= keep, c.sxx *= keep, c.sxy *= keep, c.syy *= keep;
        c.span_s += dt;
    }
    c.w += 1;
    c.last_ns = now_ns;
    c.last_frames = frames;
    c.callbacks++;
    // The slope and how sure it is: its standard error from the scatter about the line. Callbacks
    // in pairs or bursts scatter a lot, and then only a clear difference counts.
    double sxx = c.sxx - c.sx * c.sx / c.w, sxy = c.sxy - c.sx * c.sy / c.w;
    double syy = c.syy - c.sy * c.sy / c.w;
    if (c.span_s >= measured_after_s && sxx > 0) {
        double slope = sxy / sxx; // frames per second
        double scatter = std::max(0.0, syy - slope * sxy) / c.w;
        c.rate_ppm = (slope / c.rate - 1) * 1e6;
        c.rate_error_ppm = std::sqrt(scatter / sxx) / c.rate * 1e6;
    }
    // A device taking more samples per second than the nominal rate needs fewer chip samples
    // for each: the ratio follows it. Within a few ppm (the measurement's own noise) the lag
    // correction alone keeps the chain on its target, and an ideal clock gets the exact ratio.
    double off = std::max(0.0, std::abs(c.rate_ppm) - rate_deadband_ppm - 3 * c.rate_error_ppm);
    double follow = (1 / (1 + std::copysign(off, c.rate_ppm) * 1e-6) - 1) * 1e6;

    // The least lag, not the mean: callbacks that come late (or in pairs) leave more lag.
    if (lag) c.lags[c.lag_count++ % c.lags.size()] = *lag;
    if (c.lag_count == 0) return c.ppm = std::clamp(follow, -max_ppm, max_ppm);
    size_t filled = std::min(c.lag_count, c.lags.size());
    int64_t least = *std::min_element(c.lags.begin(), c.lags.begin() + std::ptrdiff_t(filled));
    double error = double(least - target), excess = 0;
    if (error > deadband) excess = error - deadband;
    if (error < -deadband) excess = error + deadband;
    double hold = std::clamp(excess * ppm_per_sample, -max_lag_ppm, max_lag_ppm);
    c.ppm = std::clamp(follow + hold, -max_ppm, max_ppm);
    return c.ppm;
}
