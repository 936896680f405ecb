// The VGM writer: its file read back by the tests' own reading of the layout.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/vgm/vgm_writer.h"
#include "tests/support/vgm_test_reader.h"

namespace {
// The chip's sample rate and the exact time of a chip sample in 44100 Hz samples, worked out
// here on their own.
constexpr long double kChipRate = 3579545.0L / 72.0L;
long double exact_time(int64_t chip_sample) {
    return chip_sample * 44100.0L / kChipRate;
}
// A chip sample whose nearest 44100 Hz sample is `t`.
int64_t chip_sample_at(uint64_t t) {
    return std::llround(t * kChipRate / 44100.0L);
}

std::string temp(const std::string &name) {
    return testing::TempDir() + "vgm_" + std::to_string(getpid()) + "_" + name;
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}
} // namespace

TEST(VgmWriter, HeaderHoldsTheFieldsOfTheLayoutAndNothingElse) {
    VgmLog log;
    vgm_log_write(log, 0, 0x01, 0x20);
    vgm_log_write(log, 100, 0xA0, 0x41);
    vgm_log_write(log, 100, 0xB0, 0x32);
    std::vector<uint8_t> f = vgm_encode(log, 49716, VgmTags{"t", "", "s", "", "", "c", ""});
    VgmRead r = read_vgm(f);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.version, 0x151u);
    EXPECT_EQ(r.data_start, 0x80u);
    EXPECT_EQ(r.clock, 3579545u);
    EXPECT_EQ(r.rate, 0u);
    EXPECT_EQ(r.total, r.waited);
    EXPECT_NEAR(double(r.total), 44100.0, 0.5);
    EXPECT_EQ(r.loop_offset, 0u);
    EXPECT_EQ(r.loop_samples, 0u);
    ASSERT_EQ(r.writes.size(), 3u);
    EXPECT_EQ(r.writes[0].at, 0u);
    EXPECT_EQ(r.writes[1].at, r.writes[2].at); // the same sample: no wait between them
    EXPECT_EQ(r.writes[2].reg, 0xB0);
    EXPECT_EQ(r.writes[2].val, 0x32);
    // Every field other chips or later versions use stays 0.
    for (size_t at = 0x0C; at < 0x80; ++at) {
        bool ours =
            (at >= 0x14 && at < 0x24) || (at >= 0x34 && at < 0x38) || (at >= 0x50 && at < 0x54);
        if (!ours) {
            EXPECT_EQ(f[at], 0) << "offset " << at;
        }
    }
}

// Each gap between writes, and the gap to the end, reads back exactly: the short, the 1/60 s,
// the 1/50 s, the 16-bit and the split waits.
TEST(VgmWriter, WaitsOfEveryLengthReadBackExactly) {
    const uint64_t gaps[] = {0,   1,   2,   15,  16,    17,    31,    32,     33, 734,
                             735, 736, 882, 883, 65535, 65536, 65537, 200000, 1};
    VgmLog log;
    std::vector<uint64_t> want;
    uint64_t t = 0;
    for (uint64_t g : gaps) {
        t += g;
        want.push_back(t);
        vgm_log_write(log, chip_sample_at(t), 0x20, static_cast<uint8_t>(want.size()));
    }
    for (uint64_t end_gap : {0u, 1u, 17u, 735u, 70000u}) {
        VgmRead r = read_vgm(vgm_encode(log, chip_sample_at(t + end_gap), VgmTags{}));
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.writes.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(r.writes[i].at, want[i]) << i;
        EXPECT_EQ(r.total, t + end_gap);
        EXPECT_EQ(r.waited, t + end_gap);
    }
}

// Writes spread over an hour each land within half a sample of their true time: no drift.
TEST(VgmWriter, EveryWriteWithinHalfASampleOverAnHour) {
    VgmLog log;
    std::vector<int64_t> at;
    const int64_t hour = std::llround(3600 * kChipRate);
    for (int64_t k = 0; k < hour; k += 9973 + (k % 7)) {
        at.push_back(k);
        vgm_log_write(log, k, 0x43, 0x00);
    }
    VgmRead r = read_vgm(vgm_encode(log, hour, VgmTags{}));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.writes.size(), at.size());
    long double worst = 0;
    for (size_t i = 0; i < at.size(); ++i)
        worst = std::max(worst, std::fabs(r.writes[i].at - exact_time(at[i])));
    EXPECT_LE(double(worst), 0.5);
    EXPECT_LE(std::fabs(double(r.total - exact_time(hour))), 0.5);
}

// A write never goes back in time, and one logged after the end is placed at the end.
TEST(VgmWriter, OrderIsKeptAndLateWritesEndTheFile) {
    VgmLog log;
    vgm_log_write(log, 5000, 0x20, 1);
    vgm_log_write(log, 4000, 0x20, 2);
    vgm_log_write(log, 9000, 0x20, 3);
    VgmRead r = read_vgm(vgm_encode(log, 8000, VgmTags{}));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.writes.size(), 3u);
    EXPECT_EQ(r.writes[1].at, r.writes[0].at);
    EXPECT_EQ(r.writes[2].at, r.total);
    EXPECT_EQ(r.total, vgm_time_of_chip_sample(8000));
}

// The loop offset names the command right after the marked point; the loop samples run from
// the mark's time to the end. A mark at or after the end is no loop.
TEST(VgmWriter, LoopStartsAtTheMarkedPoint) {
    struct Case {
        int writes_before; // writes logged before the mark
        int64_t mark;      // chip sample of the mark
        bool loops;
    };
    // Writes at chip samples 100, 100, 100, 3000, 6000; the end at 10000.
    const int64_t times[] = {100, 100, 100, 3000, 6000};
    const Case cases[] = {{0, 0, true},      {0, 50, true},   {2, 100, true},  {3, 100, true},
                          {3, 2000, true},   {5, 6000, true}, {5, 9000, true}, {5, 10000, false},
                          {5, 20000, false}, {4, 1000, true}};
    for (const Case &c : cases) {
        VgmLog log;
        for (int i = 0; i < 5; ++i) {
            if (i == c.writes_before) {
                log.has_loop = true;
                log.loop = vgm_log_mark(log, c.mark);
            }
            vgm_log_write(log, times[i], 0xB0, static_cast<uint8_t>(i));
        }
        if (c.writes_before == 5) {
            log.has_loop = true;
            log.loop = vgm_log_mark(log, c.mark);
        }
        std::vector<uint8_t> f = vgm_encode(log, 10000, VgmTags{});
        VgmRead r = read_vgm(f);
        ASSERT_TRUE(r.ok) << r.error;
        SCOPED_TRACE(testing::Message() << c.writes_before << " before, mark " << c.mark);
        EXPECT_EQ(r.looped, c.loops);
        EXPECT_EQ(r.loop_offset != 0, c.loops);
        if (!c.loops) {
            EXPECT_EQ(r.loop_samples, 0u);
            continue;
        }
        // A mark never lies before a write already logged.
        int64_t mark = std::max(c.mark, c.writes_before > 0 ? times[c.writes_before - 1] : 0);
        EXPECT_EQ(r.loop_write, size_t(c.writes_before));
        EXPECT_EQ(r.loop_at, vgm_time_of_chip_sample(mark));
        EXPECT_EQ(r.loop_samples, r.total - r.loop_at);
        EXPECT_EQ(r.writes.size(), 5u);
    }
}

TEST(VgmWriter, Gd3TextsAreUtf16) {
    VgmTags t;
    t.track = "Straße 曲";
    t.game = "😀"; // beyond the 16-bit range: a surrogate pair
    t.system = "a\xff"
               "b";          // not UTF-8: the replacement character
    t.author = "\xc3";       // cut short
    t.date = "\xed\xa0\x80"; // a surrogate written as UTF-8
    t.creator = "vemoplay";
    t.notes = "";
    VgmRead r = read_vgm(vgm_encode(VgmLog{}, 0, t));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.gd3.size(), 11u);
    EXPECT_EQ(r.gd3[0], u"Straße 曲");
    EXPECT_EQ(r.gd3[2], std::u16string({0xD83D, 0xDE00}));
    EXPECT_EQ(r.gd3[4], u"a\uFFFDb");
    EXPECT_EQ(r.gd3[6], u"\uFFFD");
    EXPECT_EQ(r.gd3[8], u"\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(r.gd3[9], u"vemoplay");
    for (int japanese : {1, 3, 5, 7}) EXPECT_EQ(r.gd3[japanese], u"");
    EXPECT_EQ(r.gd3[10], u"");
}

TEST(VgmWriter, FilesAreWrittenWholeAndVgzIsGzip) {
    VgmLog log;
    for (int i = 0; i < 200; ++i) vgm_log_write(log, i * 300, 0xA0, static_cast<uint8_t>(i));
    std::vector<uint8_t> vgm = vgm_encode(log, 70000, VgmTags{"song", "", "", "", "", "", ""});
    for (const std::string name : {"plain.vgm", "packed.vgz", "PACKED.VGZ"}) {
        std::string path = temp(name);
        VgmFile f;
        std::string error;
        ASSERT_TRUE(vgm_file_open(f, path, error)) << error;
        ASSERT_TRUE(vgm_file_write(f, vgm, error)) << error;
        ASSERT_TRUE(replace_commit(f.out));
        EXPECT_FALSE(exists(path + ".tmp"));
        std::vector<uint8_t> stored = file_bytes(path);
        VgmRead r = read_vgm(stored);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.gzip, name != "plain.vgm") << name;
        EXPECT_EQ(r.bytes, vgm) << name;
        if (r.gzip) {
            EXPECT_LT(stored.size(), vgm.size());
        }
    }
}

// A file that cannot be made is found when it is opened; one that is given up leaves what was
// there before and nothing beside it.
TEST(VgmWriter, FailuresLeaveNoFileAndKeepTheOldOne) {
    VgmFile f;
    std::string error;
    EXPECT_FALSE(vgm_file_open(f, "/no/such/dir/x.vgm", error));
    EXPECT_FALSE(error.empty());

    std::string old = temp("old.vgm");
    std::ofstream(old) << "old";
    ASSERT_TRUE(vgm_file_open(f, old, error)) << error;
    vgm_file_abandon(f);
    EXPECT_FALSE(exists(old + ".tmp"));
    EXPECT_EQ(file_bytes(old), std::vector<uint8_t>({'o', 'l', 'd'}));

    // A directory is no file to write: refused at once, and left as it was.
    std::string dir = temp("dir.vgm");
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/inside").c_str(), 0755), 0);
    error.clear();
    EXPECT_FALSE(vgm_file_open(f, dir, error));
    EXPECT_NE(error.find("Is a directory"), std::string::npos) << error;
    EXPECT_TRUE(exists(dir + "/inside"));
}
