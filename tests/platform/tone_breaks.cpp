/*
 * Trims the recording to its steady middle, measures the period there, then scores each sample by
 * how far it strays from what the two before it predict. Scores above a limit drawn from the tone
 * itself become break times. An early return leaves the fields not yet reached at their defaults.
 */
#include "tests/platform/tone_breaks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

ToneBreaks find_tone_breaks(const std::vector<int16_t> &x, int rate, int threshold) {
    ToneBreaks r;
    auto loud = [&](int16_t v) { return std::abs(int(v)) > threshold; };
    auto on = std::find_if(x.begin(), x.end(), loud);
    auto off = std::find_if(x.rbegin(), x.rend(), loud);
    if (on == x.end()) return r;
    size_t edge = size_t(rate / 20);
    size_t from = size_t(on - x.begin()) + edge, to = x.size() - size_t(off - x.rbegin()) - edge;
    if (to <= from + size_t(rate / 10)) return r;
    r.seconds = double(to - from) / rate;
    // The frequency from the upward zero crossings.
    std::vector<size_t> up;
    for (size_t i = from + 1; i < to; i++) {
        if (x[i - 1] < 0 && x[i] >= 0) up.push_back(i);
        r.peak = std::max(r.peak, std::abs(int(x[i])));
    }
    if (up.size() < 3) return r;
    // Averaging over all the cycles gives a fractional period from whole sample indices; 520 Hz at
    // 48000 Hz is about 92.3 samples.
    double period = double(up.back() - up.front()) / double(up.size() - 1);
    r.freq = rate / period;
    const double w = 2 * M_PI / period, c2 = 2 * std::cos(w);
    std::vector<double> dev(to - from - 2);
    for (size_t n = from + 2; n < to; n++)
        dev[n - from - 2] = std::abs(x[n] - c2 * x[n - 1] + x[n - 2]);
    std::vector<double> sorted = dev;
    std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2),
                     sorted.end());
    r.scatter = sorted[sorted.size() / 2];
    r.worst = *std::max_element(dev.begin(), dev.end());
    // A held sample leaves a deviation of about the tone's slope, amplitude * w.
    const double limit = std::max(8 * r.scatter, 0.25 * r.peak * w);
    size_t last = 0;
    for (size_t i = 0; i < dev.size(); i++) {
        if (dev[i] <= limit) continue;
        // `last` moves on with every spike, so spikes at 100, 108 and 116 count as one break.
        if (r.at.empty() || i > last + 10) r.at.push_back(double(i + from + 2) / rate);
        last = i;
    }
    return r;
}
