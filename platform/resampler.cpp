#include "platform/resampler.h"

#include "platform/opl2/opl2.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double stop_db = 96; // stop-band attenuation the window is designed for
constexpr int table_phases = 512;

// Zeroth-order modified Bessel function of the first kind (series; converges fast here).
double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 50; k++) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}

} // namespace

bool resampler_init(Resampler &r, int out_rate) {
    if (out_rate < 8000 || out_rate > 192000) return false;
    r = Resampler{};
    r.out_rate = out_rate;
    const double in_rate = opl2_sample_rate;
    // Stop band from the lower of the two Nyquist frequencies, pass band to 5/6 of it.
    double stop = std::min(in_rate, double(out_rate)) / 2;
    double pass = stop * 5 / 6;
    double cutoff = (pass + stop) / 2 / in_rate;       // cycles per input sample
    double width = 2 * M_PI * (stop - pass) / in_rate; // transition, radians per sample
    int taps = int(std::ceil((stop_db - 8) / (2.285 * width)));
    taps = (taps + 3) / 4 * 4;
    double beta = 0.1102 * (stop_db - 8.7);
    r.taps = taps;
    r.phases = table_phases;
    r.coef.assign(size_t(table_phases + 1) * size_t(taps), 0.0f);
    const double half = taps / 2.0;
    const double norm = bessel_i0(beta);
    for (int p = 0; p <= table_phases; p++) {
        // Row p: the output lies p / phases of an input sample after the tap at taps/2 - 1.
        double f = double(p) / table_phases;
        std::vector<double> row(static_cast<size_t>(taps));
        double sum = 0;
        for (int k = 0; k < taps; k++) {
            double t = f + (half - 1) - k; // distance from tap k to the output position
            double x = 2 * cutoff * t;
            double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
            double w = t / half;
            double window = std::abs(w) >= 1 ? 0 : bessel_i0(beta * std::sqrt(1 - w * w)) / norm;
            row[size_t(k)] = 2 * cutoff * sinc * window;
            sum += row[size_t(k)];
        }
        for (int k = 0; k < taps; k++)
            r.coef[size_t(p) * size_t(taps) + size_t(k)] = float(row[size_t(k)] / sum);
    }
    // Input samples per output sample: 3579545 / (72 * out_rate), in 32.32 fixed point.
    r.step_nominal = uint64_t(std::llround(std::ldexp(in_rate / out_rate, 32)));
    r.step = r.step_nominal;
    // Silence before the first sample, so that output 0 sits exactly on input 0.
    r.history.assign(size_t(taps / 2 - 1), 0.0f);
    r.base = 0;
    r.frac = 0;
    return true;
}

void resampler_push(Resampler &r, const int16_t *in, size_t n) {
    // Drop what no future output can reach before growing the buffer.
    if (r.base > 4096 && r.base > r.history.size() / 2) {
        r.history.erase(r.history.begin(), r.history.begin() + std::ptrdiff_t(r.base));
        r.base = 0;
    }
    for (size_t i = 0; i < n; i++) r.history.push_back(float(in[i]));
}

size_t resampler_pull(Resampler &r, int16_t *out, size_t max) {
    const size_t taps = size_t(r.taps);
    size_t done = 0;
    while (done < max && r.base + taps <= r.history.size()) {
        // Interpolate between the two nearest coefficient rows.
        uint64_t pos = r.frac * uint64_t(r.phases); // 32.32 row number
        size_t row = size_t(pos >> 32);
        float mix = float(double(pos & 0xFFFFFFFFu) / 4294967296.0);
        const float *c0 = &r.coef[row * taps];
        const float *c1 = c0 + taps;
        const float *x = &r.history[r.base];
        // Four partial sums per row, in a fixed order: the result is the same on every run.
        float a0[4] = {0, 0, 0, 0}, a1[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < taps; k += 4) {
            for (size_t l = 0; l < 4; l++) {
                a0[l] += c0[k + l] * x[k + l];
                a1[l] += c1[k + l] * x[k + l];
            }
        }
        float acc0 = (a0[0] + a0[1]) + (a0[2] + a0[3]);
        float acc1 = (a1[0] + a1[1]) + (a1[2] + a1[3]);
        float y = acc0 + (acc1 - acc0) * mix;
        long v = std::lround(y);
        out[done++] = int16_t(std::clamp(v, -32768L, 32767L));
        r.frac += r.step;
        r.base += size_t(r.frac >> 32);
        r.frac &= 0xFFFFFFFFu;
    }
    return done;
}

size_t resampler_needed(const Resampler &r, size_t n) {
    if (n == 0) return 0;
    // The n-th output from now uses history[base + whole .. base + whole + taps - 1], where
    // whole is the integer part of frac + (n - 1) * step.
    uint64_t whole = (r.frac + uint64_t(n - 1) * r.step) >> 32;
    size_t end = r.base + size_t(whole) + size_t(r.taps);
    return end > r.history.size() ? end - r.history.size() : 0;
}

void resampler_set_drift(Resampler &r, double ppm) {
    ppm = std::clamp(ppm, -5000.0, 5000.0);
    r.step = uint64_t(std::llround(double(r.step_nominal) * (1 + ppm * 1e-6)));
}
