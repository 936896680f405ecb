// The platform's own command-line options.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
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
    bool ok = false;
    auto rest = parse({"--headless", "-o", "--script", "s.txt", "--title", "--scale", "3", "--font",
                       "f.psf", "--chip", "none", "--heap", "65536", "song.vm2"},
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
}

TEST(PlatformArgs, MalformedOptionsAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"--script"},     {"--scale", "0"},       {"--scale", "two"},       {"--chip", "opl3"},
        {"--heap", "-5"}, {"--audio-rate", "10"}, {"--audio-frames", "1x"},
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
