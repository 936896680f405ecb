// The break detector the listening tests rely on: silent on a clean tone (with the chip's own
// roughness), and it hears a held, dropped or repeated stretch and a gap of silence.
#include "tests/platform/tone_breaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
// Three seconds of a 520 Hz tone at 48000 Hz, a little rough, as the chip's sine is.
std::vector<int16_t> tone() {
    std::vector<int16_t> x(144000);
    for (size_t i = 0; i < x.size(); i++)
        x[i] = int16_t(std::lround(4000 * std::sin(2 * M_PI * 520 * double(i) / 48000) +
                                   double(int(i * 7919 % 13) - 6)));
    return x;
}
} // namespace

TEST(ToneBreaks, HearsEveryKindOfBreakAndNothingInACleanTone) {
    struct Case {
        const char *what;
        void (*damage)(std::vector<int16_t> &);
        bool broken;
    } cases[] = {
        {"clean", [](std::vector<int16_t> &) {}, false},
        {"one sample held for 3", [](std::vector<int16_t> &x) { x[70001] = x[70002] = x[70000]; },
         true},
        {"5 samples dropped",
         [](std::vector<int16_t> &x) { x.erase(x.begin() + 70000, x.begin() + 70005); }, true},
        {"one buffer repeated",
         [](std::vector<int16_t> &x) {
             std::vector<int16_t> again(x.begin() + 70000, x.begin() + 70256);
             x.insert(x.begin() + 70256, again.begin(), again.end());
         },
         true},
        {"a buffer of silence",
         [](std::vector<int16_t> &x) { std::fill(x.begin() + 70000, x.begin() + 70256, 0); }, true},
    };
    for (const Case &c : cases) {
        std::vector<int16_t> x = tone();
        c.damage(x);
        ToneBreaks b = find_tone_breaks(x, 48000);
        EXPECT_NEAR(b.freq, 520, 3) << c.what;
        EXPECT_GT(b.seconds, 2.8) << c.what;
        EXPECT_EQ(!b.at.empty(), c.broken)
            << c.what << ": worst " << b.worst << ", scatter " << b.scatter;
        if (c.broken && !b.at.empty()) {
            EXPECT_NEAR(b.at[0], 70000 / 48000.0, 0.01) << c.what;
        }
    }
}
