#include "platform/sound/resampler.h"

#include "platform/opl2/opl2.h"
#include "platform/sound/vector_clones.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// The windows: long enough for 100 dB over the transition, shaped for 102 dB, with the cut-off
// a little below the middle of the transition (the pass band has room to spare: 0.003 dB).
constexpr double length_db = 100, shape_db = 102, cutoff_at = 0.4625;
constexpr int table_phases = 512;
constexpr size_t lanes = 8; // the dot products' partial sums: the same on every processor

// Zeroth-order modified Bessel function of the first kind (series; converges fast here).
double bessel_i0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 80; k++) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < 1e-14 * sum) break;
    }
    return sum;
}

double kaiser_beta() {
    return 0.1102 * (shape_db - 8.7);
}

// Filter length (taps) for a transition of `width` cycles per sample.
int kaiser_taps(double width) {
    return int(std::ceil((length_db - 8) / (2.285 * 2 * M_PI * width)));
}

// A Kaiser-windowed sinc of `taps` taps, `cutoff` cycles per sample, its centre `t0` samples
// after tap 0; normalised to unit gain at 0 Hz.
std::vector<double> windowed_sinc(int taps, double cutoff, double t0, double half) {
    const double beta = kaiser_beta(), norm = bessel_i0(beta);
    std::vector<double> row(static_cast<size_t>(taps));
    double sum = 0;
    for (int k = 0; k < taps; k++) {
        double t = t0 - k; // distance from tap k to the centre
        double x = 2 * cutoff * t;
        double sinc = x == 0 ? 1 : std::sin(M_PI * x) / (M_PI * x);
        double w = t / half;
        double window = std::abs(w) >= 1 ? 0 : bessel_i0(beta * std::sqrt(1 - w * w)) / norm;
        row[size_t(k)] = sinc * window;
        sum += row[size_t(k)];
    }
    for (double &c : row) c /= sum;
    return row;
}

// The filters are built twice on x86-64 (vector_clones.h): for processors with AVX2 and FMA
// (fused multiply-adds, a third faster) and for the rest. Both sum in the same lanes and order; a
// fused product can still round a sample to its neighbour now and then, so one machine's output
// may differ from an older one's by a step in rare samples.

using v8f = float __attribute__((vector_size(lanes * sizeof(float))));

inline float sum8(const v8f &a) {
    return ((a[0] + a[4]) + (a[2] + a[6])) + ((a[1] + a[5]) + (a[3] + a[7]));
}

// Appends `in` to `buf`, keeping `quiet_from` the index from which `buf` holds only zeros.
void append_tracking_silence(std::vector<float> &buf, size_t &quiet_from,
                             const std::vector<float> &in) {
    size_t at = buf.size();
    buf.insert(buf.end(), in.begin(), in.end());
    for (size_t i = in.size(); i > 0; i--) {
        if (in[i - 1] != 0) {
            quiet_from = at + i;
            break;
        }
    }
}

// A stage from `rate` to rate / 2 in front of a final output of `out_rate`: it keeps the pass
// band and removes everything that would fold below the final stop band.
void design_halving(HalvingStage &s, double rate, double out_rate) {
    double stop_final = out_rate / 2, pass = stop_final * 5 / 6;
    double stop = rate / 2 - stop_final; // folds onto the final stop band's edge
    double cutoff = (pass + (stop - pass) * cutoff_at) / rate;
    int half = (kaiser_taps((stop - pass) / rate) + 1) / 2;
    int taps = 2 * half + 1;
    std::vector<double> row = windowed_sinc(taps, cutoff, half, half + 1);
    // Zeros in front make whole lanes.
    s.half = half;
    s.lead = int((size_t(taps) + lanes - 1) / lanes * lanes) - taps;
    s.h.assign(size_t(s.lead), 0.0f);
    for (double c : row) s.h.push_back(float(c));
    // Output 0 is centred on input 0.
    s.buf.assign(size_t(s.lead + half), 0.0f);
    s.next = size_t(s.lead);
}

// Runs `in` through the stage, appending its outputs to `out`.
VECTOR_CLONES void run_halving(HalvingStage &s, const std::vector<float> &in,
                               std::vector<float> &out) {
    const size_t lead = size_t(s.lead);
    if (s.next > 4096 + lead && s.next > s.buf.size() / 2) {
        s.buf.erase(s.buf.begin(), s.buf.begin() + std::ptrdiff_t(s.next - lead));
        s.quiet_from -= std::min(s.quiet_from, s.next - lead);
        s.next = lead;
    }
    append_tracking_silence(s.buf, s.quiet_from, in);
    const size_t span = size_t(2 * s.half), taps = s.h.size();
    const float *h = s.h.data();
    const float *buf = s.buf.data();
    size_t next = s.next, n = 0;
    if (next + span < s.buf.size()) n = (s.buf.size() - next - span - 1) / 2 + 1;
    size_t at = out.size();
    out.resize(at + n);
    for (size_t i = 0; i < n; i++, next += 2) {
        if (next - lead >= s.quiet_from) { // nothing but silence under the filter
            out[at + i] = 0;
            continue;
        }
        // Two chains of partial sums, so that the additions do not wait on each other.
        const float *x = buf + next - lead;
        v8f a = {}, b = {};
        size_t k = 0;
        for (; k + 2 * lanes <= taps; k += 2 * lanes) {
            v8f xa, xb, ha, hb;
            std::memcpy(&xa, x + k, sizeof xa);
            std::memcpy(&xb, x + k + lanes, sizeof xb);
            std::memcpy(&ha, h + k, sizeof ha);
            std::memcpy(&hb, h + k + lanes, sizeof hb);
            a += xa * ha;
            b += xb * hb;
        }
        if (k < taps) {
            v8f xa, ha;
            std::memcpy(&xa, x + k, sizeof xa);
            std::memcpy(&ha, h + k, sizeof ha);
            a += xa * ha;
        }
        out[at + i] = sum8(a + b);
    }
    s.next = next;
}

// Inputs the stage still needs before it can give `n` more outputs.
size_t halving_needed(const HalvingStage &s, size_t n) {
    if (n == 0) return 0;
    size_t end = s.next + 2 * (n - 1) + size_t(2 * s.half) + 1;
    return end > s.buf.size() ? end - s.buf.size() : 0;
}

inline int16_t to_sample(float y) {
    y = std::clamp(y, -32768.0f, 32767.0f);
#if defined(__SSE2__)
    return int16_t(_mm_cvtss_si32(_mm_set_ss(y))); // to nearest, as the processor rounds
#else
    return int16_t(std::lrint(y));
#endif
}

// The polyphase filter.
VECTOR_CLONES size_t pull_rows(Resampler &r, int16_t *out, size_t max) {
    const size_t taps = size_t(r.taps);
    const uint64_t phases = uint64_t(r.phases);
    const float *coef = r.coef.data();
    const float *hist = r.history.data();
    const size_t avail = r.history.size();
    uint64_t frac = r.frac;
    size_t base = r.base;
    size_t done = 0;
    const size_t quiet_from = r.quiet_from;
    while (done < max && base + taps <= avail && base < quiet_from) {
        // Between the two nearest coefficient rows.
        uint64_t pos = frac * phases; // 32.32 row number
        const float *c0 = coef + size_t(pos >> 32) * taps;
        const float *c1 = c0 + taps;
        const float mix = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
        const float *x = hist + base;
        // Two chains of partial sums per row, so that the additions do not wait on each other.
        v8f a0 = {}, a1 = {}, b0 = {}, b1 = {};
        size_t k = 0;
        for (; k + 2 * lanes <= taps; k += 2 * lanes) {
            v8f xa, xb, wa0, wa1, wb0, wb1;
            std::memcpy(&xa, x + k, sizeof xa);
            std::memcpy(&xb, x + k + lanes, sizeof xb);
            std::memcpy(&wa0, c0 + k, sizeof wa0);
            std::memcpy(&wb0, c0 + k + lanes, sizeof wb0);
            std::memcpy(&wa1, c1 + k, sizeof wa1);
            std::memcpy(&wb1, c1 + k + lanes, sizeof wb1);
            a0 += xa * wa0;
            b0 += xb * wb0;
            a1 += xa * wa1;
            b1 += xb * wb1;
        }
        if (k < taps) {
            v8f xa, wa0, wa1;
            std::memcpy(&xa, x + k, sizeof xa);
            std::memcpy(&wa0, c0 + k, sizeof wa0);
            std::memcpy(&wa1, c1 + k, sizeof wa1);
            a0 += xa * wa0;
            a1 += xa * wa1;
        }
        v8f s0 = a0 + b0, s1 = a1 + b1;
        out[done++] = to_sample(sum8(s0 + (s1 - s0) * mix));
        frac += r.step;
        base += size_t(frac >> 32);
        frac &= 0xFFFFFFFFu;
    }
    // Silence under the whole filter from here on: silence out, for nothing.
    while (done < max && base + taps <= avail) {
        out[done++] = 0;
        frac += r.step;
        base += size_t(frac >> 32);
        frac &= 0xFFFFFFFFu;
    }
    r.frac = frac;
    r.base = base;
    return done;
}

} // namespace

bool resampler_init(Resampler &r, int out_rate) {
    if (out_rate < 8000 || out_rate > 192000) return false;
    r = Resampler{};
    r.out_rate = out_rate;
    double in_rate = opl2_sample_rate;
    while (in_rate / 2 >= out_rate) {
        design_halving(r.stages[r.halvings++], in_rate, out_rate);
        in_rate /= 2;
    }
    // Stop band from the lower of the two Nyquist frequencies, pass band to 5/6 of it.
    double stop = std::min(in_rate, double(out_rate)) / 2;
    double pass = stop * 5 / 6;
    double cutoff = (pass + (stop - pass) * cutoff_at) / in_rate; // cycles per input sample
    int taps = kaiser_taps((stop - pass) / in_rate);
    taps = (taps + int(lanes) - 1) / int(lanes) * int(lanes);
    r.taps = taps;
    r.phases = table_phases;
    r.coef.assign(size_t(table_phases + 1) * size_t(taps), 0.0f);
    const double half = taps / 2.0;
    for (int p = 0; p <= table_phases; p++) {
        // Row p: the output lies p / phases of an input sample after the tap at taps/2 - 1.
        double f = double(p) / table_phases;
        std::vector<double> row = windowed_sinc(taps, cutoff, f + (half - 1), half);
        for (int k = 0; k < taps; k++)
            r.coef[size_t(p) * size_t(taps) + size_t(k)] = float(row[size_t(k)]);
    }
    // Input samples per output sample, in 32.32 fixed point.
    r.step_nominal = uint64_t(std::llround(std::ldexp(in_rate / out_rate, 32)));
    r.step = r.step_nominal;
    // Silence before the first sample, so that output 0 sits exactly on input 0.
    r.history.assign(size_t(taps / 2 - 1), 0.0f);
    // Room for pushes of a few thousand samples (the live chain's), so that once it runs the
    // buffers keep their size and nothing is allocated on the audio thread.
    constexpr size_t room = 3 * 4096;
    r.history.reserve(room + size_t(taps));
    r.scratch.reserve(room);
    r.halved.reserve(room);
    for (int s = 0; s < r.halvings; s++) r.stages[s].buf.reserve(room + r.stages[s].h.size());
    r.base = 0;
    r.frac = 0;
    return true;
}

void resampler_push(Resampler &r, const int16_t *in, size_t n) {
    r.scratch.resize(n);
    for (size_t i = 0; i < n; i++) r.scratch[i] = float(in[i]);
    for (int s = 0; s < r.halvings; s++) {
        r.halved.clear();
        run_halving(r.stages[s], r.scratch, r.halved);
        r.scratch.swap(r.halved);
    }
    // Drop what no future output can reach before growing the buffer.
    if (r.base > 4096 && r.base > r.history.size() / 2) {
        r.history.erase(r.history.begin(), r.history.begin() + std::ptrdiff_t(r.base));
        r.quiet_from -= std::min(r.quiet_from, r.base);
        r.base = 0;
    }
    append_tracking_silence(r.history, r.quiet_from, r.scratch);
}

size_t resampler_pull(Resampler &r, int16_t *out, size_t max) {
    return pull_rows(r, out, max);
}

size_t resampler_needed(const Resampler &r, size_t n) {
    if (n == 0) return 0;
    // The n-th output from now uses history[base + whole .. base + whole + taps - 1], where
    // whole is the integer part of frac + (n - 1) * step.
    uint64_t whole = (r.frac + uint64_t(n - 1) * r.step) >> 32;
    size_t end = r.base + size_t(whole) + size_t(r.taps);
    size_t need = end > r.history.size() ? end - r.history.size() : 0;
    for (int s = r.halvings - 1; s >= 0; s--) need = halving_needed(r.stages[s], need);
    return need;
}

double resampler_lookahead(const Resampler &r) {
    double ahead = r.taps / 2.0; // in the polyphase filter's input samples
    for (int s = r.halvings - 1; s >= 0; s--) ahead = ahead * 2 + r.stages[s].half;
    return ahead;
}

void resampler_set_drift(Resampler &r, double ppm) {
    ppm = std::clamp(ppm, -50000.0, 50000.0);
    r.step = uint64_t(std::llround(double(r.step_nominal) * (1 + ppm * 1e-6)));
}
