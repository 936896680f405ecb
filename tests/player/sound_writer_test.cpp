// The render's sound file written on its own thread: byte for byte the file the resampler gives
// in line, whatever the blocks, and a write that fails on the way is reported at the end.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/sound/offline_resampler.h"
#include "platform/sound/sound_file.h"
#include "player/sound_writer.h"

using namespace vemoplay;

namespace {
std::string temp_path(const std::string &name) {
    return ::testing::TempDir() + "sound_writer_" + std::to_string(getpid()) + "_" + name;
}

std::vector<char> bytes_of(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A tone that comes and goes, with a stretch of silence.
std::vector<int16_t> chip_output(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; i++) {
        bool quiet = i > n / 3 && i < n / 2;
        s[i] = quiet ? 0 : int16_t(9000 * std::sin(double(i) * 0.05) * std::sin(double(i) * 1e-4));
    }
    return s;
}

// The file as the render wrote it before the thread: resampled and written block by block.
void write_in_line(const std::string &path, int rate, const std::vector<int16_t> &in, size_t block,
                   int64_t frames) {
    std::string error;
    SoundFile *f = sound_file_create(path, rate, error);
    ASSERT_NE(f, nullptr) << error;
    OfflineResampler r;
    ASSERT_TRUE(offline_resampler_init(r, rate));
    std::vector<int16_t> out;
    for (size_t at = 0; at < in.size(); at += block) {
        offline_resampler_push(r, in.data() + at, std::min(block, in.size() - at), out);
        sound_file_write(f, out.data(), out.size());
        out.clear();
    }
    offline_resampler_end_at(r, frames, out);
    sound_file_write(f, out.data(), out.size());
    ASSERT_TRUE(sound_file_close(f));
}

bool write_threaded(const std::string &path, int rate, const std::vector<int16_t> &in,
                    const std::vector<size_t> &blocks, int64_t frames) {
    std::string error;
    SoundFile *f = sound_file_create(path, rate, error);
    if (f == nullptr) return false;
    OfflineResampler r;
    offline_resampler_init(r, rate);
    SoundWriter *w = sound_writer_start(f, std::move(r));
    size_t at = 0;
    for (size_t i = 0; at < in.size(); i++) {
        size_t n = std::min(blocks[i % blocks.size()], in.size() - at);
        sound_writer_add(w, in.data() + at, n);
        at += n;
    }
    return sound_writer_finish(w, frames);
}

int64_t frames_of(size_t chip_samples, int rate) {
    return std::llround(double(chip_samples) * rate / (3579545.0 / 72));
}
} // namespace

TEST(SoundWriter, WritesTheFileTheResamplerGivesInLine) {
    const std::vector<int16_t> in = chip_output(200000);
    struct {
        int rate;
        std::vector<size_t> blocks;
    } cases[] = {
        {48000, {8192}}, {48000, {1, 700, 8192, 3}}, {22050, {5000, 17}}, {96000, {8192, 64}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rate);
        const int64_t frames = frames_of(in.size(), c.rate);
        std::string expected = temp_path("in_line.wav"), got = temp_path("threaded.wav");
        write_in_line(expected, c.rate, in, 8192, frames);
        ASSERT_TRUE(write_threaded(got, c.rate, in, c.blocks, frames));
        std::vector<char> want = bytes_of(expected);
        EXPECT_EQ(want.size(), 44u + 2u * size_t(frames));
        EXPECT_TRUE(bytes_of(got) == want);
    }
}

// A disk that fills up under the render: the file size limit makes the writes fail part-way.
TEST(SoundWriter, AFailedWriteIsReportedAtTheEnd) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 256 * 1024;
    std::string path = temp_path("full.wav");
    const std::vector<int16_t> in = chip_output(49716 * 10);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool ok = write_threaded(path, 48000, in, {8192}, frames_of(in.size(), 48000));
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
}
