// The resamplers' frequency response (the live one and the renders'): tones in the pass band come
// through at full level and clean, tones above the output's Nyquist frequency do not come through
// (no aliasing), and neither do the input's images; the output does not depend on how the input
// is chunked.
#include "platform/opl2/opl2.h"
#include "platform/sound/offline_resampler.h"
#include "platform/sound/resampler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr double amplitude = 16000;

std::vector<int16_t> tone(double freq, size_t n) {
    std::vector<int16_t> in(n);
    for (size_t i = 0; i < n; i++)
        in[i] = int16_t(
            std::lround(amplitude * std::sin(2 * M_PI * freq * double(i) / opl2_sample_rate)));
    return in;
}

std::vector<int16_t> resample(int out_rate, const std::vector<int16_t> &in) {
    Resampler r;
    EXPECT_TRUE(resampler_init(r, out_rate));
    resampler_push(r, in.data(), in.size());
    std::vector<int16_t> out(in.size() * 4 + 100);
    out.resize(resampler_pull(r, out.data(), out.size()));
    return out;
}

std::vector<int16_t> resample_offline(int out_rate, const std::vector<int16_t> &in) {
    OfflineResampler r;
    EXPECT_TRUE(offline_resampler_init(r, out_rate));
    std::vector<int16_t> out;
    offline_resampler_push(r, in.data(), in.size(), out);
    offline_resampler_end_at(r, offline_resampled_length(int64_t(in.size()), out_rate), out);
    return out;
}

// Where a frequency lands once sampled at `rate`.
double folded(double freq, double rate) {
    double f = std::fmod(freq, rate);
    return f > rate / 2 ? rate - f : f;
}

// Level (dB against the input tone) of the component at `freq` in `y`, by a least-squares fit
// under a Blackman-Harris window, so that other components nearby do not leak into it.
double level_db(const std::vector<int16_t> &y, double freq, int rate) {
    // Leave out the lead-in and the tail, where the filter sees the edges of the tone.
    const size_t from = 2000, to = y.size() - 2000, n = to - from;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t j = from; j < to; j++) {
        double u = 2 * M_PI * double(j - from) / double(n - 1);
        double w =
            0.35875 - 0.48829 * std::cos(u) + 0.14128 * std::cos(2 * u) - 0.01168 * std::cos(3 * u);
        double ph = 2 * M_PI * freq * double(j) / rate;
        double s = std::sin(ph), c = std::cos(ph);
        ss += w * s * s, sc += w * s * c, cc += w * c * c, ys += w * y[j] * s, yc += w * y[j] * c;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    return 20 * std::log10(std::hypot(a, b) / amplitude + 1e-30);
}

// Everything in `y` but the tone at `freq` (a plain least-squares fit of it taken out), in dB
// against the input tone: images, aliases, rounding. The int16 output itself has a noise floor
// near -92 dB for this tone level.
double residual_db(const std::vector<int16_t> &y, double freq, int rate) {
    const size_t from = 200, to = y.size() - 200;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t j = from; j < to; j++) {
        double ph = 2 * M_PI * freq * double(j) / rate;
        double s = std::sin(ph), c = std::cos(ph);
        ss += s * s, sc += s * c, cc += c * c, ys += y[j] * s, yc += y[j] * c;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double res = 0;
    for (size_t j = from; j < to; j++) {
        double ph = 2 * M_PI * freq * double(j) / rate;
        double e = y[j] - (a * std::sin(ph) + b * std::cos(ph));
        res += e * e;
    }
    return 20 * std::log10(std::sqrt(res / double(to - from)) / (amplitude / std::sqrt(2.0)));
}

// One tone of `freq` Hz through a resampler to `rate` Hz: up to `pass` Hz it comes out within
// `flat` dB, clean (images, aliases and rounding at -85 dB or less) and its image (the tone
// mirrored at the chip's rate) at -100 dB or less; above the output's Nyquist frequency it
// leaves at most -100 dB where it folds to.
void check_tone(const std::vector<int16_t> &out, int rate, double freq, double pass, double flat) {
    const double in = opl2_sample_rate;
    std::string what = std::to_string(int(freq)) + " Hz at " + std::to_string(rate);
    if (freq <= pass) {
        double gain = level_db(out, freq, rate);
        EXPECT_NEAR(gain, 0.0, flat) << what;
        double image = level_db(out, folded(in - freq, rate), rate);
        EXPECT_LE(image, -100) << what << ": image at " << folded(in - freq, rate);
        double rest = residual_db(out, freq, rate);
        EXPECT_LE(rest, -85) << what;
        std::printf("%6d Hz out, %7.0f Hz tone: gain %8.4f dB, image %7.1f dB, rest %6.1f dB\n",
                    rate, freq, gain, image, rest);
    } else {
        double alias = level_db(out, folded(freq, rate), rate);
        EXPECT_LE(alias, -100) << what << ": alias at " << folded(freq, rate);
        std::printf("%6d Hz out, %7.0f Hz tone: alias %7.1f dB\n", rate, freq, alias);
    }
}

} // namespace

TEST(Resampler, PassBandIsFlatAndCleanStopBandIsRejected) {
    // A tone below the output's pass band edge (5/6 of the lower Nyquist frequency) comes out
    // within 0.01 dB and clean; one above the output's Nyquist frequency leaves at most -100 dB
    // where it folds to; and the input's image (the tone mirrored at the chip's rate) is gone too.
    const double in = opl2_sample_rate;
    struct Case {
        int rate;
        double freq;
    } cases[] = {{48000, 50},    {48000, 1000},  {48000, 10000}, {48000, 19900}, {48000, 20000},
                 {48000, 24050}, {48000, 24500}, {48000, 24850}, {44100, 1000},  {44100, 18300},
                 {44100, 22100}, {44100, 24000}, {22050, 440},   {22050, 9150},  {22050, 11100},
                 {22050, 15000}, {22050, 20000}, {8000, 3300},   {8000, 4100},   {8000, 19000},
                 {96000, 1000},  {96000, 20700}, {192000, 20000}};
    for (const Case &c : cases) {
        double nyquist = std::min(in, double(c.rate)) / 2;
        check_tone(resample(c.rate, tone(c.freq, 60000)), c.rate, c.freq, nyquist * 5 / 6, 0.01);
    }
}

TEST(OfflineResampler, FlatTo20kHzAndImagesAndAliasesBelow100dB) {
    // The renders' filter: flat within 0.05 dB to 20 kHz at 44.1 and 48 kHz (to 0.9 of the
    // Nyquist frequency at lower rates), clean, and every image and alias at -100 dB or less.
    const double in = opl2_sample_rate;
    struct Case {
        int rate;
        double freq;
    } cases[] = {{44100, 50},    {44100, 1000},  {44100, 10000}, {44100, 18400}, {44100, 19000},
                 {44100, 19500}, {44100, 20000}, {44100, 22100}, {44100, 22600}, {44100, 24000},
                 {44100, 24800}, {48000, 50},    {48000, 1000},  {48000, 15000}, {48000, 20000},
                 {48000, 24050}, {48000, 24500}, {48000, 24850}, {22050, 440},   {22050, 9900},
                 {22050, 11100}, {22050, 15000}, {8000, 3500},   {8000, 4100},   {8000, 19000},
                 {96000, 1000},  {96000, 20000}, {192000, 20000}};
    for (const Case &c : cases) {
        std::vector<int16_t> out = resample_offline(c.rate, tone(c.freq, 60000));
        ASSERT_EQ(int64_t(out.size()), offline_resampled_length(60000, c.rate));
        double nyquist = std::min(in, double(c.rate)) / 2;
        check_tone(out, c.rate, c.freq, nyquist >= 22050 ? 20000 : nyquist * 0.9, 0.05);
    }
}

TEST(OfflineResampler, OutputDoesNotDependOnTheChunkingAndHasNoDelay) {
    // Noise in pieces of every size gives the same samples as in one piece; an impulse comes out
    // where its time falls (linear phase, no delay).
    std::vector<int16_t> in(100000);
    uint32_t seed = 7;
    for (int16_t &v : in) {
        seed = seed * 1664525u + 1013904223u;
        v = int16_t(int(seed >> 16) % 20001 - 10000);
    }
    const int64_t frames = offline_resampled_length(int64_t(in.size()), 44100);
    std::vector<int16_t> whole = resample_offline(44100, in);
    OfflineResampler r;
    ASSERT_TRUE(offline_resampler_init(r, 44100));
    std::vector<int16_t> pieces;
    for (size_t at = 0, k = 0; at < in.size(); k++) {
        size_t n = std::min(in.size() - at, size_t(1 + (k * 7919) % 3000));
        offline_resampler_push(r, in.data() + at, n, pieces);
        at += n;
    }
    offline_resampler_end_at(r, frames, pieces);
    EXPECT_EQ(pieces, whole);

    std::vector<int16_t> impulse(20000, 0);
    impulse[10000] = 30000;
    std::vector<int16_t> out = resample_offline(48000, impulse);
    size_t peak = size_t(std::max_element(out.begin(), out.end()) - out.begin());
    EXPECT_NEAR(double(peak), 10000 * 48000 / opl2_sample_rate, 0.5);
}

TEST(Resampler, OutputDoesNotDependOnTheChunking) {
    // Pushed and pulled in uneven pieces, with the halving stages (8000, 22050 Hz) and without,
    // over a stretch of silence (which the filters skip) and out of it again.
    std::vector<int16_t> in = tone(3000, 30000);
    for (size_t i = 0; i < in.size(); i += 7) in[i] = int16_t(in[i] / 2 + int(i % 5000)); // rough
    std::fill(in.begin() + 10000, in.begin() + 20000, int16_t(0));
    for (int rate : {8000, 22050, 44100, 48000, 96000}) {
        std::vector<int16_t> whole = resample(rate, in);
        Resampler r;
        ASSERT_TRUE(resampler_init(r, rate));
        std::vector<int16_t> pieces(whole.size() + 10);
        size_t got = 0, pushed = 0;
        for (size_t step = 1; pushed < in.size(); step = step * 7 % 1999 + 1) {
            size_t n = std::min(step, in.size() - pushed);
            resampler_push(r, in.data() + pushed, n);
            pushed += n;
            got += resampler_pull(r, pieces.data() + got, std::min<size_t>(step % 300 + 1, 4096));
        }
        got += resampler_pull(r, pieces.data() + got, pieces.size() - got);
        pieces.resize(got);
        EXPECT_EQ(pieces, whole) << rate << " Hz";
        // Silence in, exact silence out (away from the edges, where the filter still hears the
        // sound), and sound again after it.
        double scale = rate / opl2_sample_rate;
        size_t quiet_from = size_t(11000 * scale), quiet_to = size_t(19000 * scale);
        size_t sound_again = size_t(21000 * scale);
        EXPECT_TRUE(std::all_of(whole.begin() + std::ptrdiff_t(quiet_from),
                                whole.begin() + std::ptrdiff_t(quiet_to),
                                [](int16_t v) { return v == 0; }))
            << rate << " Hz";
        EXPECT_TRUE(std::any_of(whole.begin() + std::ptrdiff_t(sound_again), whole.end(),
                                [](int16_t v) { return std::abs(v) > 1000; }))
            << rate << " Hz";
    }
}

TEST(Resampler, NeededIsExactlyWhatThePullTakes) {
    for (int rate : {8000, 22050, 48000, 96000}) {
        for (size_t n : {1, 2, 255, 1024}) {
            Resampler r;
            ASSERT_TRUE(resampler_init(r, rate));
            std::vector<int16_t> in(100000, 100), out(n);
            // Somewhere in the stream, not at its start.
            resampler_push(r, in.data(), 5000);
            while (resampler_pull(r, out.data(), 1) == 1) {
            }
            size_t need = resampler_needed(r, n);
            ASSERT_GT(need, 0u);
            // One short: not all of them; then exactly all of them.
            resampler_push(r, in.data(), need - 1);
            size_t first = resampler_pull(r, out.data(), n);
            EXPECT_LT(first, n) << rate << " Hz, " << n;
            resampler_push(r, in.data(), 1);
            EXPECT_EQ(resampler_needed(r, n - first), 0u) << rate << " Hz, " << n;
            EXPECT_EQ(resampler_pull(r, out.data(), n), n - first) << rate << " Hz, " << n;
        }
    }
}

TEST(Resampler, DriftChangesTheRatioByAsMuchAsAsked) {
    // Steered 2 % either way, the same number of outputs consumes 2 % more or less input.
    for (double ppm : {-20000.0, 0.0, 20000.0}) {
        Resampler r;
        ASSERT_TRUE(resampler_init(r, 48000));
        resampler_set_drift(r, ppm);
        const size_t outputs = 480000;
        double consumed = double(resampler_needed(r, outputs));
        double nominal = outputs * opl2_sample_rate / 48000;
        EXPECT_NEAR(consumed / nominal, 1 + ppm * 1e-6, 1e-4) << ppm << " ppm";
    }
}
