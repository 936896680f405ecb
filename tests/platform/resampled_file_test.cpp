// Sound files fed with chip samples, with a fade-out: the file is the one without the fade but
// for its last samples, which fall linearly to exact silence on the very last; whatever the
// sizes of the blocks it was fed in, a fade longer than the file, and the silence the end adds.
#include "platform/opl2/opl2.h"
#include "platform/sound/resampled_file.h"

#include "tests/support/sound_samples.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
// A chip's worth of a loud 440 Hz tone.
std::vector<int16_t> tone(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t k = 0; k < n; ++k)
        s[k] =
            int16_t(std::lround(12000 * std::sin(2 * M_PI * 440.0 * double(k) / opl2_sample_rate)));
    return s;
}

// Writes `chip` to a file at 48000 Hz in blocks of `block` samples, fading over `fade` output
// samples, ended at `frames`; the file's samples.
std::vector<int16_t> render(const std::string &path, const std::vector<int16_t> &chip, size_t block,
                            int64_t fade, int64_t frames) {
    ResampledFile f;
    EXPECT_TRUE(offline_resampler_init(f.resampler, 48000));
    std::string error;
    f.file = sound_file_create(path, 48000, error);
    EXPECT_NE(f.file, nullptr) << error;
    f.fade = fade;
    for (size_t at = 0; at < chip.size(); at += block)
        resampled_file_add(f, chip.data() + at, std::min(block, chip.size() - at));
    EXPECT_TRUE(resampled_file_finish(f, frames));
    return sound_samples(path);
}

TEST(ResampledFile, AFadeEndsInExactSilenceOnTheLastSample) {
    char folder[] = "/tmp/vemo_fade_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string dir = folder;
    const std::vector<int16_t> chip = tone(49716); // a second
    const int64_t frames = 48000 + 100;            // the end adds a little silence
    const std::vector<int16_t> plain = render(dir + "/plain.wav", chip, 8192, 0, frames);
    ASSERT_EQ(plain.size(), size_t(frames));
    struct Case {
        size_t block;
        int64_t fade;
    } cases[] = {
        {8192, 24000},      {1, 24000}, {333, 7}, {50000, 1000}, // blocks smaller and larger
        {4096, 1},                                               // the last sample alone: 0
        {4096, frames},                                          // the whole file
        {4096, 3 * frames},                                      // longer than the file
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.block) + " fade " + std::to_string(c.fade));
        std::vector<int16_t> faded = render(dir + "/faded.wav", chip, c.block, c.fade, frames);
        ASSERT_EQ(faded.size(), plain.size());
        size_t n = size_t(std::min(c.fade, frames)), start = plain.size() - n;
        std::vector<int16_t> want = plain;
        fade_out(want.data() + start, n);
        EXPECT_EQ(faded, want);
        EXPECT_EQ(faded.back(), 0);
        if (n > 1) {
            EXPECT_EQ(faded[start], plain[start]) << "the fade starts at full level";
        }
    }
    std::system(("rm -rf " + dir).c_str());
}

TEST(ResampledFile, TheFadeIsLinearInAmplitude) {
    std::vector<int16_t> s(101, 20000);
    fade_out(s.data(), s.size());
    for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(s[i], 200 * (100 - int(i))) << i;
    std::vector<int16_t> negative(5, -32768);
    fade_out(negative.data(), negative.size());
    EXPECT_EQ(negative, (std::vector<int16_t>{-32768, -24576, -16384, -8192, 0}));
    EXPECT_EQ(fade_samples(0, 48000), 0);
    EXPECT_EQ(fade_samples(2.5, 48000), 120000);
    EXPECT_EQ(fade_samples(1e-9, 48000), 1); // a fade given is at least the last sample
}
} // namespace
