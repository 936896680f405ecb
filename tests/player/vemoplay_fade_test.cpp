// vemoplay --fade: the sound file and the stems fade out alike over the render's last seconds,
// linearly to exact silence on the last sample, with --seconds and with --loops, in WAV and
// FLAC; a VGM file and a trace are written as they are, with a word that the fade is ignored.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/sound/resampled_file.h"
#include "tests/support/player_test_support.h"
#include "tests/support/sound_samples.h"
#include "tests/support/vgm_test_reader.h"

namespace fs = std::filesystem;

namespace {
// Voices 1 and 5 holding notes all through, a note every 8 rows.
TestSong held_notes() {
    TestSong s = new_song();
    for (int row = 0; row < 64; row += 8) {
        cell(s, 0, row, 0, 40 + row / 8, 1);
        cell(s, 0, row, 4, 52 + row / 8, 1);
    }
    return s;
}

struct FadeCase {
    const char *name;
    std::vector<std::string> length; // --seconds or --loops
    const char *format;              // wav or flac
    double fade;
};

void PrintTo(const FadeCase &c, std::ostream *os) {
    *os << c.name;
}

class Fade : public testing::TestWithParam<FadeCase> {};

TEST_P(Fade, TheSoundAndTheStemsFadeOutToSilence) {
    const FadeCase &c = GetParam();
    std::string dir = temp_path(std::string("fade_") + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string song = dir + "/song.vm2";
    write_song_file(song, image_of(held_notes()));
    auto render = [&](const std::string &tag, bool fade) {
        std::vector<std::string> args = {"--wav",          dir + "/" + tag + "." + c.format,
                                         "--stems",        dir + "/" + tag,
                                         "--stems-format", c.format,
                                         "--no-progress",  song};
        args.insert(args.end(), c.length.begin(), c.length.end());
        if (fade) {
            args.push_back("--fade");
            args.push_back(std::to_string(c.fade));
        }
        std::string err;
        EXPECT_EQ(run_program(VEMOPLAY_BIN, args, &err), 0) << err;
        EXPECT_EQ(err.find("ignored"), std::string::npos) << err;
    };
    render("plain", false);
    render("faded", true);
    const size_t fade_asked = size_t(fade_samples(c.fade, 48000));
    std::vector<std::string> files = {std::string(".") + c.format};
    for (int v : {1, 5}) files.push_back("/song-voice" + std::to_string(v) + "." + c.format);
    for (const std::string &f : files) {
        SCOPED_TRACE(f);
        std::vector<int16_t> plain = sound_samples(dir + "/plain" + f);
        std::vector<int16_t> faded = sound_samples(dir + "/faded" + f);
        ASSERT_EQ(faded.size(), plain.size());
        ASSERT_GT(plain.size(), 0u);
        const size_t fade = std::min(fade_asked, plain.size()); // all of a shorter render
        std::vector<int16_t> want = plain;
        fade_out(want.data() + want.size() - fade, fade);
        EXPECT_TRUE(faded == want);
        EXPECT_EQ(faded.back(), 0);
        EXPECT_NE(plain.back(), 0) << "the notes hold to the end unfaded";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, Fade,
    testing::Values(FadeCase{"seconds_wav", {"--seconds", "3"}, "wav", 1.5},
                    FadeCase{"loops_flac", {"--loops", "2"}, "flac", 2},
                    FadeCase{"longer_than_the_render", {"--seconds", "0.5"}, "wav", 30}),
    [](const auto &info) { return std::string(info.param.name); });

// No sound in a VGM file or a trace: they are the same with --fade, which is said to be
// ignored for them.
TEST(FadeIgnored, VgmAndTraceAreWrittenAsTheyAre) {
    std::string dir = temp_path("fade_ignored");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string song = dir + "/song.vm2";
    write_song_file(song, image_of(held_notes()));
    std::string err;
    ASSERT_EQ(run_program(VEMOPLAY_BIN,
                          {"--vgm", dir + "/plain.vgm", "--trace", dir + "/plain.txt", "--seconds",
                           "2", "--no-progress", song},
                          &err),
              0)
        << err;
    ASSERT_EQ(run_program(VEMOPLAY_BIN,
                          {"--vgm", dir + "/faded.vgm", "--trace", dir + "/faded.txt", "--seconds",
                           "2", "--fade", "1", "--no-progress", song},
                          &err),
              0)
        << err;
    EXPECT_NE(err.find("vemoplay: --fade is ignored for --vgm and --trace"), std::string::npos)
        << err;
    EXPECT_EQ(file_bytes(dir + "/faded.vgm"), file_bytes(dir + "/plain.vgm"));
    EXPECT_EQ(file_bytes(dir + "/faded.txt"), file_bytes(dir + "/plain.txt"));
}
} // namespace
