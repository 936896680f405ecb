// The platform's own command-line options.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Runs the parser on an argv built as main would receive it, with a program name in slot 0. The
// pointers refer to this function's own copies of the strings, so they hold only until it returns.
// No null pointer ends the array: argc alone marks its length.
std::vector<std::string> parse(std::vector<std::string> args, PlatformOptions &o, bool &ok) {
    std::vector<char *> argv;
    std::string prog = "vemo";
    argv.push_back(prog.data());
    for (std::string &a : args) argv.push_back(a.data());
    return platform_parse_args(static_cast<int>(argv.size()), argv.data(), o, ok);
}
} // namespace

TEST(PlatformArgs, OwnOptionsAreTakenOutAndTheRestKeptInOrder) {
    PlatformOptions o;
    // Starts as the opposite of the expected result, so the parser has to set it itself; the
    // refusal tests start from true for the same reason.
    bool ok = false;
    // "-o" directly after "--headless" shows that a flag without a value leaves the next argument
    // alone, while "s.txt" goes with "--script" and is not returned.
    auto rest =
        parse({"--headless", "-o", "--script", "s.txt", "--title", "--scale", "3", "--font",
               "f.psf", "--chip", "none", "--heap", "65536", "--midi", "Keystation", "song.vm2"},
              o, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(rest, (std::vector<std::string>{"-o", "song.vm2"}));
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.title);
    EXPECT_EQ(o.script, "s.txt");
    EXPECT_EQ(o.scale, 3);
    EXPECT_EQ(o.font, "f.psf");
    EXPECT_TRUE(o.chip_none);
    EXPECT_EQ(o.heap, 65536);
    EXPECT_EQ(o.midi, "Keystation");
    EXPECT_TRUE(o.midi_given);
}

TEST(PlatformArgs, MalformedOptionsAreRefused) {
    // Covers a missing value, a number out of range, a word for a number, an unknown chip and
    // digits with trailing text.
    const std::vector<std::vector<std::string>> bad = {
        {"--script"},     {"--scale", "0"},       {"--scale", "two"},       {"--chip", "opl3"},
        {"--heap", "-5"}, {"--audio-rate", "10"}, {"--audio-frames", "1x"}, {"--midi"},
    };
    for (const auto &args : bad) {
        PlatformOptions o;
        bool ok = true;
        ::testing::internal::CaptureStderr();
        parse(args, o, ok);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << args[0];
        EXPECT_FALSE(err.empty()) << args[0];
    }
}

// Numbers far past their range (or past 64 bits) are refused with a line naming the option
// and its range, as vemoplay refuses them.
TEST(PlatformArgs, HugeNumbersAreRefusedWithTheOptionAndItsRange) {
    struct Case {
        const char *option, *value, *range;
    };
    // 1099511627776 is 2^40, whose low 32 bits are zero: cut to 32 bits before the range check, it
    // would pass as a valid 0.
    const Case cases[] = {
        {"--scale", "99999999999999999999", "from 1 to 16"},
        {"--heap", "1e300", "from 0 to 9999999"},
        {"--heap", "-1", "from 0 to 9999999"},
        {"--heap", "1099511627776", "from 0 to 9999999"}, // more than the memory field shows
        {"--heap", "10000000", "from 0 to 9999999"},
        {"--audio-rate", "1e12", "from 8000 to 192000"},
        {"--audio-frames", "1e10", "from 64 to 8192"},
        {"--audio-frames", "32", "from 64 to 8192"}, // what the audio device takes
    };
    for (const Case &c : cases) {
        PlatformOptions o;
        bool ok = true;
        ::testing::internal::CaptureStderr();
        parse({c.option, c.value}, o, ok);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok) << c.option << " " << c.value;
        EXPECT_EQ(err.rfind(c.option, 0), 0u) << err;
        EXPECT_NE(err.find(c.range), std::string::npos) << err;
        // The first newline must be the last character, so the message is exactly one line. An
        // empty message would pass here too, as both sides become npos; the prefix check above
        // catches that.
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}
