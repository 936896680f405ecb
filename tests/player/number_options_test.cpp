// vemoplay's numeric options: each value is read whole and within its range, or refused with
// a line naming the option and its range.
#include <gtest/gtest.h>

#include <string>

#include "player/number_options.h"

namespace {
struct Case {
    const char *option;
    const char *text; // nullptr: the option was the last argument
    bool accepted;
    double value;
};

const Case kCases[] = {
    {"--seconds", "2.5", true, 2.5},
    {"--seconds", "0.001", true, 0.001},
    {"--seconds", "3600", true, 3600},
    {"--seconds", "1e2", true, 100},
    {"--seconds", "1e300", false, 0}, // once rendered nothing and reported success
    {"--seconds", "3600.5", false, 0},
    {"--seconds", "0", false, 0},
    {"--seconds", "-1", false, 0},
    {"--seconds", "nan", false, 0},
    {"--seconds", "inf", false, 0},
    {"--seconds", "0x10", false, 0},
    {"--seconds", " 5", false, 0},
    {"--seconds", "1e-400", false, 0},
    {"--seconds", "", false, 0},
    {"--seconds", nullptr, false, 0},
    {"--loops", "1", true, 1},
    {"--loops", "1000", true, 1000},
    {"--loops", "1e10", false, 0}, // once converted to int past its range
    {"--loops", "0", false, 0},
    {"--loops", "2.5", false, 0},
    {"--rate", "8000", true, 8000},
    {"--rate", "192000", true, 192000},
    {"--rate", "1e10", false, 0},
    {"--rate", "7999", false, 0},
    {"--rate", "44100.7", false, 0}, // once cut to 44100 without a word
    {"--rate", "99999999999999999999999", false, 0},
    {"--audio-rate", "48000", true, 48000},
    {"--audio-rate", "1e12", false, 0},
    {"--audio-rate", "-48000", false, 0},
    // The buffers the audio device takes, no more: it once took 16..65536 and then played
    // nothing outside 64..8192.
    {"--audio-frames", "64", true, 64},
    {"--audio-frames", "8192", true, 8192},
    {"--audio-frames", "63", false, 0},
    {"--audio-frames", "32", false, 0},
    {"--audio-frames", "8193", false, 0},
    {"--audio-frames", "65536", false, 0},
    {"--audio-frames", "512x", false, 0},
};
} // namespace

TEST(NumberOptions, EveryValueIsReadWithinItsRange) {
    for (const Case &c : kCases) {
        std::string what = std::string(c.option) + " " + (c.text ? c.text : "(none)");
        const NumberOption *option = find_number_option(c.option);
        ASSERT_NE(option, nullptr) << what;
        double value = -7;
        std::string error;
        EXPECT_EQ(parse_number_option(*option, c.text, value, error), c.accepted) << what;
        if (c.accepted) {
            EXPECT_EQ(value, c.value) << what;
            EXPECT_TRUE(error.empty()) << what;
            continue;
        }
        EXPECT_EQ(value, -7) << what; // left as it was
        EXPECT_EQ(error.rfind(c.option, 0), 0u) << what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << what;
        char lo[32], hi[32];
        std::snprintf(lo, sizeof lo, "%g", option->lo);
        std::snprintf(hi, sizeof hi, "%g", option->hi);
        EXPECT_NE(error.find(std::string(lo) + " to " + hi), std::string::npos) << error;
    }
}

TEST(NumberOptions, OptionsWithoutANumberAreNotInTheTable) {
    for (const char *name : {"--wav", "--trace", "--no-progress", "--", "--second", "-rate"})
        EXPECT_EQ(find_number_option(name), nullptr) << name;
}
