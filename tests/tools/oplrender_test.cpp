// oplrender: a register script at the chip's own rate, bit-exact, or through the offline renders'
// resampler with --rate (the same samples as resampling the exact render), and bad rates refused.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_script.h"
#include "platform/sound/offline_resampler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {
// Voice 1 keyed on with a bright tone (a modulated sine, rich in partials up to the top), for a
// second and a half, then off.
const char *kScript = "w 20 21\nw 23 01\nw 40 10\nw 43 00\nw 60 F0\nw 63 F0\nw 80 0F\nw 83 0F\n"
                      "w C0 0E\nw A0 41\nw B0 36\ns 74574\nw B0 16\ns 5000\n";

std::string temp(const std::string &name) {
    return ::testing::TempDir() + "oplrender_" + std::to_string(getpid()) + "_" + name;
}

std::vector<int16_t> read_s16(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    std::vector<int16_t> s(b.size() / 2);
    for (size_t i = 0; i < s.size(); i++)
        s[i] = int16_t(uint8_t(b[2 * i]) | (uint8_t(b[2 * i + 1]) << 8));
    return s;
}

int run(const std::string &args) {
    int status = std::system((std::string(OPLRENDER_BIN) + " " + args + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(Oplrender, ChipRateIsExactAndRateGoesThroughTheOfflineResampler) {
    std::string script = temp("tone.txt");
    std::ofstream(script) << kScript;
    Opl2Script parsed;
    std::string error;
    ASSERT_TRUE(opl2_script_parse(kScript, parsed, error)) << error;
    static Opl2Chip chip;
    std::vector<int16_t> exact;
    opl2_script_render(parsed, chip, exact);

    ASSERT_EQ(run(script + " " + temp("native.s16")), 0);
    EXPECT_EQ(read_s16(temp("native.s16")), exact);
    for (int rate : {44100, 48000, 22050}) {
        SCOPED_TRACE(rate);
        std::string out = temp(std::to_string(rate) + ".s16");
        ASSERT_EQ(run(script + " " + out + " --rate " + std::to_string(rate)), 0);
        OfflineResampler r;
        ASSERT_TRUE(offline_resampler_init(r, rate));
        std::vector<int16_t> want;
        offline_resampler_push(r, exact.data(), exact.size(), want);
        offline_resampler_end_at(r, offline_resampled_length(int64_t(exact.size()), rate), want);
        EXPECT_EQ(int64_t(want.size()), offline_resampled_length(int64_t(exact.size()), rate));
        EXPECT_EQ(read_s16(out), want);
        std::remove(out.c_str());
    }
    for (const char *bad : {"--rate 7999", "--rate 192001", "--rate 44k", "--rate"})
        EXPECT_EQ(run(script + " " + temp("bad.s16") + " " + bad), 2) << bad;
    std::remove(script.c_str());
    std::remove(temp("native.s16").c_str());
}
