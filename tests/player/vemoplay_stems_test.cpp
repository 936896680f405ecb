// vemoplay --stems: one sound file per voice that sounds, each as long as the full render,
// adding up to it; read back with libsndfile. And the output stage's correction shared out.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sndfile.h>
#include <sys/stat.h>

#include "platform/files/file_replace.h"
#include "player/stem_files.h"
#include "player/stem_split.h"
#include "tests/support/player_test_support.h"
#include "tests/support/sound_samples.h"

namespace fs = std::filesystem;

namespace {
// The residual of `b` against `a`, in dB below `a`'s power.
double residual_db(const std::vector<int16_t> &a, const std::vector<int64_t> &b) {
    double signal = 0, error = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        signal += double(a[i]) * a[i];
        error += double(a[i] - b[i]) * double(a[i] - b[i]);
    }
    return error == 0 ? 200 : 10 * std::log10(signal / error);
}

// Voice 1 in the first half of the pattern, voice 5 in the second; the others are silent.
TestSong two_voices_apart() {
    TestSong s = new_song();
    for (int row = 0; row < 32; row += 4) cell(s, 0, row, 0, 40 + row / 4, 1);
    for (int row = 32; row < 64; row += 4) cell(s, 0, row, 4, 50 + row / 8, 1);
    return s;
}

// Every voice at full level at once, in chords: the mix saturates.
TestSong nine_loud_voices() {
    TestSong s = new_song();
    for (int row = 0; row < 64; row += 8)
        for (int ch = 0; ch < 9; ++ch) cell(s, 0, row, ch, 30 + 3 * ch + row / 8, 1);
    return s;
}

struct StemCase {
    const char *name;
    TestSong (*song)();
    const char *format;        // "wav" or "flac"
    std::vector<int> sounding; // voices 0..8 that get a file
};

void PrintTo(const StemCase &c, std::ostream *os) {
    *os << c.name;
}

class Stems : public testing::TestWithParam<StemCase> {};
} // namespace

// The stems of one run with the full render: a file for each voice that sounds and none for
// the others, all as long as the full render, adding up to it within 30 dB (in practice much
// closer: the figure is printed).
TEST_P(Stems, AddUpToTheFullRender) {
    const StemCase &c = GetParam();
    std::string dir = temp_path(std::string("stems_") + c.name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string song = dir + "/song.vm2";
    write_song_file(song, image_of(c.song()));
    std::string full = dir + "/full." + c.format;
    std::string stems = dir + "/stems"; // made by vemoplay
    std::string err;
    ASSERT_EQ(run_program(VEMOPLAY_BIN,
                          {"--wav", full, "--stems", stems, "--stems-format", c.format,
                           "--no-progress", song},
                          &err),
              0)
        << err;
    int rate = 0;
    std::vector<int16_t> mix = sound_samples(full, &rate);
    ASSERT_GT(mix.size(), 48000u);
    std::vector<int64_t> sum(mix.size(), 0);
    std::vector<int> found;
    for (int v = 0; v < 9; ++v) {
        std::string name = stems + "/song-voice" + std::to_string(v + 1) + "." + c.format;
        if (!fs::exists(name)) continue;
        found.push_back(v);
        int stem_rate = 0;
        std::vector<int16_t> s = sound_samples(name, &stem_rate);
        ASSERT_EQ(stem_rate, rate);
        ASSERT_EQ(s.size(), mix.size()) << name;
        for (size_t i = 0; i < s.size(); ++i) sum[i] += s[i];
    }
    EXPECT_EQ(found, c.sounding);
    EXPECT_EQ(fs::directory_iterator(stems) == fs::directory_iterator(), false);
    for (const auto &e : fs::directory_iterator(stems)) // nothing else is left there
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
    double db = residual_db(mix, sum);
    std::printf("stems of %s: residual %.1f dB below the full render\n", c.name, db);
    EXPECT_GE(db, 30.0);
}

INSTANTIATE_TEST_SUITE_P(
    Songs, Stems,
    testing::Values(StemCase{"apart", two_voices_apart, "wav", {0, 4}},
                    StemCase{"apart_flac", two_voices_apart, "flac", {0, 4}},
                    StemCase{"loud", nine_loud_voices, "wav", {0, 1, 2, 3, 4, 5, 6, 7, 8}}),
    [](const auto &info) { return std::string(info.param.name); });

// Each stem is its own voice: the voice that starts halfway is silent until then.
TEST(StemsApart, AVoiceIsSilentUntilItsFirstNote) {
    std::string dir = temp_path("stems_until");
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_song_file(dir + "/song.vm2", image_of(two_voices_apart()));
    ASSERT_EQ(run_program(VEMOPLAY_BIN, {"--stems", dir, "--no-progress", dir + "/song.vm2"}), 0);
    std::vector<int16_t> first = sound_samples(dir + "/song-voice1.wav");
    std::vector<int16_t> fifth = sound_samples(dir + "/song-voice5.wav");
    // Row 32 at speed 6 and 50 ticks a second: 3.84 s; the filter reaches 1 ms ahead.
    size_t start = static_cast<size_t>(3.83 * 48000);
    ASSERT_GT(fifth.size(), start);
    bool quiet = true, sounds = false;
    for (size_t i = 0; i < start; ++i) quiet = quiet && fifth[i] == 0;
    for (size_t i = start; i < fifth.size(); ++i) sounds = sounds || fifth[i] != 0;
    EXPECT_TRUE(quiet);
    EXPECT_TRUE(sounds);
    bool first_sounds = false;
    for (size_t i = 0; i < start; ++i) first_sounds = first_sounds || first[i] != 0;
    EXPECT_TRUE(first_sounds);
}

// A folder that cannot be made: exit code 5, nothing written.
TEST(StemsFailure, AFolderThatCannotBeMadeWritesNothing) {
    std::string dir = temp_path("stems_fail");
    fs::remove_all(dir);
    fs::create_directories(dir);
    write_song_file(dir + "/song.vm2", image_of(two_voices_apart()));
    write_song_file(dir + "/plain", {1, 2, 3}); // a file where the folder would go
    std::string err;
    EXPECT_EQ(run_program(VEMOPLAY_BIN,
                          {"--stems", dir + "/plain/stems", "--wav", dir + "/full.wav",
                           "--no-progress", dir + "/song.vm2"},
                          &err),
              5);
    EXPECT_NE(err.find("stems"), std::string::npos) << err;
    size_t files = 0;
    for ([[maybe_unused]] const auto &e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, 2u); // song.vm2 and plain: a render that fails makes no new file
    EXPECT_EQ(
        run_program(VEMOPLAY_BIN, {"--stems", dir, "--stems-format", "mp3", dir + "/song.vm2"}), 1);
}

// The output stage's correction shared out: the stems of a sample add up to the chip's output,
// a silent voice stays silent, and no voice takes more than its own magnitude.
TEST(SplitOutputStage, SharesAddUpToTheOutput) {
    struct Case {
        std::array<int16_t, 9> voices;
        int16_t mixed;
    };
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},                              // silence
        {{100, -50, 300, 0, 0, 0, 0, 0, 0}, 350},                      // below 512: as it is
        {{1001, 0, 0, 0, 0, 0, 0, 0, 0}, 1000},                        // truncated
        {{3000, -7001, 250, 0, 0, 0, 0, 0, 0}, -3776},                 // mixed signs, truncated
        {{8000, 8000, 8000, 8000, 8000, 0, 0, 0, 0}, 32767},           // saturated up
        {{-8000, -8000, -8000, -8000, -8000, -8000, 0, 0, 1}, -32768}, // saturated down
        {{20000, -19000, 0, 0, 0, 0, 0, 0, 0}, 960},                   // a near cancel
    };
    for (const Case &c : cases) {
        int16_t stems[9];
        vemoplay::split_output_stage(c.voices.data(), c.mixed, stems);
        int sum = 0;
        for (int v = 0; v < 9; ++v) {
            sum += stems[v];
            if (c.voices[v] == 0) {
                EXPECT_EQ(stems[v], 0);
            }
            EXPECT_LE(std::abs(stems[v] - c.voices[v]), std::abs(c.voices[v]));
        }
        EXPECT_EQ(sum, c.mixed);
    }
}

namespace {
// Voices as the chip gives them (loud, of both signs, some silent, some sums far beyond the
// output's range; each voice's magnitude at most 2^top_bits, 2^13 as from the chip, 2^15 the
// most a stem's sample can hold) and an output with the output stage's kind of correction:
// truncated low bits, saturation.
void random_output(size_t n, uint32_t seed, std::vector<int16_t> &voices,
                   std::vector<int16_t> &mixed, int top_bits = 13) {
    voices.assign(9 * n, 0);
    mixed.assign(n, 0);
    for (size_t k = 0; k < n; ++k) {
        int sum = 0;
        for (int c = 0; c < 9; ++c) {
            seed = seed * 1664525u + 1013904223u;
            int range = (seed >> 8) % 4 == 0 ? 0 : 1 << (4 + (seed >> 12) % (top_bits - 3));
            int v = range == 0 ? 0 : int((seed >> 16) % uint32_t(2 * range)) - range;
            voices[9 * k + size_t(c)] = int16_t(v);
            sum += v;
        }
        int out = std::clamp(sum, -32768, 32767);
        int shift = 0;
        while ((std::abs(out) >> shift) >= 1024) shift++;
        mixed[k] = int16_t(out >= 0 ? (out >> shift) << shift : -((-out >> shift) << shift));
    }
}

std::vector<char> bytes_of(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
} // namespace

// A block is split as each of its samples is on its own, whatever its length, with voices as
// loud as the chip's and as loud as 16 bits go.
TEST(SplitOutputStage, BlocksSplitAsEachSampleDoes) {
    for (int top_bits : {13, 15})
        for (size_t n : {1u, 3u, 4u, 9u, 1003u, 20000u}) {
            SCOPED_TRACE(top_bits);
            std::vector<int16_t> voices, mixed;
            random_output(n, uint32_t(n), voices, mixed, top_bits);
            std::vector<int16_t> lanes[9];
            int16_t *lane[9];
            for (int c = 0; c < 9; ++c) {
                lanes[c].resize(n);
                for (size_t k = 0; k < n; ++k) lanes[c][k] = voices[9 * k + size_t(c)];
                lane[c] = lanes[c].data();
            }
            bool sounded[9] = {};
            vemoplay::split_voices(lane, mixed.data(), n, sounded);
            bool heard[9] = {};
            for (size_t k = 0; k < n; ++k) {
                int16_t want[9];
                vemoplay::split_output_stage(voices.data() + 9 * k, mixed[k], want);
                for (int c = 0; c < 9; ++c) {
                    ASSERT_EQ(lanes[c][k], want[c])
                        << "sample " << k << " of " << n << ", voice " << c;
                    heard[c] = heard[c] || want[c] != 0;
                }
            }
            for (int c = 0; c < 9; ++c) EXPECT_EQ(sounded[c], heard[c]) << "voice " << c;
        }
}

// The stems split, resampled and written on their threads are byte for byte those written one
// after the other on the render's thread.
TEST(StemsThreads, WriteTheSameFilesAsWithoutThreads) {
    std::string base = temp_path("stems_threads");
    fs::remove_all(base);
    std::vector<int16_t> voices, mixed;
    random_output(150000, 11, voices, mixed);
    for (int c = 0; c < 9; c += 4) // three voices never sound
        for (size_t k = 0; k < mixed.size(); ++k) voices[9 * k + size_t(c)] = 0;
    for (size_t k = 0; k < mixed.size(); ++k) {
        int sum = 0;
        for (int c = 0; c < 9; ++c) sum += voices[9 * k + size_t(c)];
        mixed[k] = int16_t(std::clamp(sum, -32768, 32767));
    }
    for (bool threads : {false, true}) {
        vemoplay::Stems s;
        s.threads = threads;
        std::string error;
        ASSERT_TRUE(vemoplay::stems_begin(s, base + (threads ? "/on" : "/off"), "song.vm2", 44100,
                                          false, error))
            << error;
        // In pieces of the size of ticks, as the render gives them.
        for (size_t at = 0, i = 0; at < mixed.size(); ++i) {
            size_t n = std::min(mixed.size() - at, size_t(700 + (i * 37) % 900));
            int16_t *lanes = vemoplay::stems_voices(s, n);
            for (size_t k = 0; k < n; ++k)
                for (size_t c = 0; c < 9; ++c)
                    lanes[c * vemoplay::kStemsStride + k] = voices[9 * (at + k) + c];
            vemoplay::stems_add(s, mixed.data() + at, n);
            at += n;
        }
        ASSERT_TRUE(vemoplay::stems_finish(s, 133000, error)) << error;
        for (FileReplacement &f : s.file) {
            if (f.fd >= 0) {
                ASSERT_TRUE(replace_commit(f));
            }
        }
    }
    int files = 0;
    for (int c = 0; c < 9; ++c) {
        std::string name = "/song-voice" + std::to_string(c + 1) + ".wav";
        EXPECT_EQ(fs::exists(base + "/off" + name), c % 4 != 0) << name;
        if (!fs::exists(base + "/off" + name)) continue;
        files++;
        std::vector<char> off = bytes_of(base + "/off" + name);
        EXPECT_EQ(off.size(), 44u + 2u * 133000u) << name;
        EXPECT_TRUE(bytes_of(base + "/on" + name) == off) << name;
    }
    EXPECT_EQ(files, 6);
    fs::remove_all(base);
}
