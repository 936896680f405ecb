// The resampler's frequency response: tones in the pass band come through at full level and
// clean, tones above the output's Nyquist frequency do not come through (no aliasing).
#include "platform/opl2/opl2.h"
#include "platform/resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double amplitude = 16000;

struct Response {
    double gain_db;     // level of the tone in the output
    double residual_db; // everything else in the output, relative to the input tone
};

// Resamples a steady tone and fits a sinusoid of the same frequency to the output.
Response measure(int out_rate, double freq) {
    Resampler r;
    EXPECT_TRUE(resampler_init(r, out_rate));
    const size_t n_in = 40000;
    std::vector<int16_t> in(n_in);
    for (size_t i = 0; i < n_in; i++)
        in[i] = int16_t(
            std::lround(amplitude * std::sin(2 * M_PI * freq * double(i) / opl2_sample_rate)));
    resampler_push(r, in.data(), in.size());
    std::vector<int16_t> out(n_in * 2);
    out.resize(resampler_pull(r, out.data(), out.size()));
    // Leave out the lead-in and the tail, where the filter sees the edges of the tone.
    size_t from = 200, to = out.size() - 200;
    double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
    for (size_t j = from; j < to; j++) {
        double ph = 2 * M_PI * freq * double(j) / out_rate;
        double s = std::sin(ph), c = std::cos(ph), y = out[j];
        ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c;
    }
    double det = ss * cc - sc * sc;
    double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
    double res = 0;
    for (size_t j = from; j < to; j++) {
        double ph = 2 * M_PI * freq * double(j) / out_rate;
        double e = out[j] - (a * std::sin(ph) + b * std::cos(ph));
        res += e * e;
    }
    double rms_res = std::sqrt(res / double(to - from));
    return {20 * std::log10(std::hypot(a, b) / amplitude),
            20 * std::log10(rms_res / (amplitude / std::sqrt(2.0)))};
}

} // namespace

TEST(Resampler, FrequencyResponse) {
    // The int16 output itself has a noise floor near -92 dB for this tone level.
    struct Case {
        int rate;
        double freq;
        double min_gain_db, max_gain_db; // level of the tone itself
        double max_residual_db;          // all the rest: images, aliases, rounding
    } cases[] = {
        {48000, 50, -0.01, 0.01, -85},    {48000, 1000, -0.01, 0.01, -85},
        {48000, 10000, -0.01, 0.01, -85}, {48000, 19900, -0.01, 0.01, -85},
        {48000, 24100, -400, -85, -85},   {48000, 24800, -400, -85, -85},
        {44100, 1000, -0.01, 0.01, -85},  {44100, 18300, -0.01, 0.01, -85},
        {44100, 22100, -400, -85, -85},   {96000, 20700, -0.01, 0.01, -85},
    };
    for (const Case &c : cases) {
        Response got = measure(c.rate, c.freq);
        EXPECT_GE(got.gain_db, c.min_gain_db) << c.freq << " Hz at " << c.rate;
        EXPECT_LE(got.gain_db, c.max_gain_db) << c.freq << " Hz at " << c.rate;
        EXPECT_LE(got.residual_db, c.max_residual_db) << c.freq << " Hz at " << c.rate;
        std::printf("%6d Hz out, %7.0f Hz tone: gain %9.4f dB, rest %7.1f dB\n", c.rate, c.freq,
                    got.gain_db, got.residual_db);
    }
}
