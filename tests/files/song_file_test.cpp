// The version 9 writer and reader: layout, track pool, limits, round trip, damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "files/pattern_store.h"
#include "files/song_file.h"
#include "platform/heap.h"
#include "tests/support/files_test_support.h"

using namespace vemo;

namespace {
std::vector<uint8_t> image_of_song() {
    std::vector<uint8_t> image;
    EXPECT_EQ(build_song_image(image), SongSaveStatus::ok);
    return image;
}

// Reads a whole file image as the load command does: identifier and version, then the reader
// into a song held apart, which then becomes the song.
SongLoadStatus read_image(const std::vector<uint8_t> &f) {
    std::string bytes(f.begin(), f.end());
    std::istringstream in(bytes.size() >= 5 ? bytes.substr(5) : std::string());
    SongData song;
    clear_song_data(song);
    SongLoadStatus status = read_version_9(in, song);
    return status == SongLoadStatus::ok ? take_song(song) : status;
}

uint8_t track_no(const std::vector<uint8_t> &image, int p, int c) {
    return image[1612 + 9 * p + c];
}

struct PackCase {
    data_type cell;
    uint8_t b0, b1, b2;
};

class SongFile : public testing::Test {
  protected:
    void SetUp() override { fresh_song(); }
};
} // namespace

TEST_F(SongFile, PacksCellsIntoThreeBytesAndBack) {
    const PackCase cases[] = {
        {{0, 0, 0, 0, 0}, 0x00, 0x00, 0x00},
        {{1, 1, 0, 0, 0}, 0x02, 0x10, 0x00},
        {{96, 15, 15, 15, 15}, 0xC0, 0xFF, 0xFF},
        {{37, 16, 0, 0, 0}, 0x4B, 0x00, 0x00}, // instrument 16 sets bit 0 of byte 0
        {{0, 17, 3, 0, 0}, 0x01, 0x13, 0x00},  // instrument 17 with effect 3: byte 1 = 13h
        {{50, 31, 12, 4, 0}, 0x65, 0xFC, 0x40},
    };
    for (const PackCase &c : cases) {
        uint8_t b[3];
        pack_cell(c.cell, b);
        EXPECT_EQ(b[0], c.b0);
        EXPECT_EQ(b[1], c.b1);
        EXPECT_EQ(b[2], c.b2);
        data_type back = unpack_cell(b);
        EXPECT_EQ(0, std::memcmp(&back, &c.cell, sizeof back)) << int(c.cell.note);
    }
}

TEST_F(SongFile, EmptySongIsTheFixedPartAlone) {
    channel_active[4] = false;
    std::vector<uint8_t> image = image_of_song();
    ASSERT_EQ(image.size(), 2190u);
    EXPECT_EQ(0, std::memcmp(image.data(), "Vemo", 4));
    EXPECT_EQ(image[4], 9);
    EXPECT_EQ(image[1094], 1); // PattCount
    EXPECT_EQ(image[1095], 0);
    EXPECT_EQ(image[1096], 1); // PLength
    EXPECT_EQ(image[1098], 125);
    for (int k = 0; k < 576; ++k) ASSERT_EQ(image[1612 + k], 0);
    // Voice mask: bit 15 is channel 0 ... bit 7 channel 8; channel 4 (bit 11) is off.
    EXPECT_EQ(image[2188] | (image[2189] << 8), 0xFF80 & ~(1 << 11));
    // The first instrument is the default one, byte for byte.
    EXPECT_EQ(0, std::memcmp(&image[5], i1, 15));
}

TEST_F(SongFile, EqualColumnsShareTheirFirstTrack) {
    make_patterns(3);
    for (int row = 0; row < 64; row += 4) {
        set_cell(0, row, 2, 13 + row / 4, 1, 0, 0);
        set_cell(0, row, 5, 13 + row / 4, 1, 0, 0); // same column, same pattern
        set_cell(2, row, 0, 13 + row / 4, 1, 0, 0); // same column, later pattern
        set_cell(2, row, 1, 13 + row / 4, 1, 0, 0);
    }
    set_cell(2, 60, 1, 28, 1, 0, 1); // a single p2 nibble differs
    set_cell(0, 7, 8, 40, 2, 4, 0x21);
    std::vector<uint8_t> image = image_of_song();
    EXPECT_EQ(track_no(image, 0, 2), 1);
    EXPECT_EQ(track_no(image, 0, 5), 1);
    EXPECT_EQ(track_no(image, 0, 8), 2);
    EXPECT_EQ(track_no(image, 1, 0), 0); // pattern 1 is empty: its row stays zero
    EXPECT_EQ(track_no(image, 2, 0), 1);
    EXPECT_EQ(track_no(image, 2, 1), 3);
    EXPECT_EQ(image.size(), 2190u + 3 * 192);
    // Track 2 holds row 7 of channel 8 packed.
    EXPECT_EQ(image[2190 + 192 + 21], 80);
    EXPECT_EQ(image[2190 + 192 + 22], 0x24);
    EXPECT_EQ(image[2190 + 192 + 23], 0x21);
}

// The rows of the track-number table from PattCount up are zero bytes, also when a song with
// more patterns was saved before (its numbers named tracks this file does not hold).
TEST_F(SongFile, TableRowsOfPatternsNotStoredAreZero) {
    make_patterns(4);
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 9; ++c) set_cell(p, 3, c, 20 + p, 1 + c, 0, 0);
    image_of_song();
    fresh_song();
    set_cell(0, 0, 4, 30, 2, 0, 0);
    std::vector<uint8_t> image = image_of_song();
    EXPECT_EQ(track_no(image, 0, 4), 1);
    for (int p = 0; p < 64; ++p) {
        for (int c = 0; c < 9; ++c) {
            if (p != 0 || c != 4) {
                EXPECT_EQ(track_no(image, p, c), 0) << p << " " << c;
            }
        }
    }
}

// 255 distinct tracks fit, numbered 1..255; one more is refused before anything is written.
TEST_F(SongFile, TrackLimitIs255) {
    make_patterns(29);
    int made = 0;
    for (int p = 0; p < 29 && made < 255; ++p)
        for (int c = 0; c < 9 && made < 255; ++c, ++made)
            set_cell(p, 0, c, 1 + made % 96, 1 + made / 96, 0, 0);
    std::vector<uint8_t> image = image_of_song();
    ASSERT_EQ(image.size(), 2190u + 255 * 192);
    EXPECT_EQ(track_no(image, 0, 0), 1);
    EXPECT_EQ(track_no(image, 28, 2), 255);

    std::string path = temp_path("limit.vm2");
    write_file(path, {1, 2, 3});
    set_cell(28, 0, 3, 5, 9, 0, 0); // the 256th distinct track
    EXPECT_EQ(build_song_image(image), SongSaveStatus::too_many_tracks);
    EXPECT_TRUE(image.empty());
    EXPECT_EQ(write_song_file(path), SongSaveStatus::too_many_tracks);
    EXPECT_EQ(read_file(path), (std::vector<uint8_t>{1, 2, 3})); // the old file is untouched
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
    EXPECT_STREQ(song_save_message(SongSaveStatus::too_many_tracks),
                 "Song too big: more than 255 different tracks! - press a key.");
}

TEST_F(SongFile, WriteReplacesTheFileWholeOrReportsIoError) {
    std::string path = temp_path("replace.vm2");
    write_file(path, std::vector<uint8_t>(9000, 0xAA));
    set_cell(0, 3, 0, 20, 1, 0, 0);
    ASSERT_EQ(write_song_file(path), SongSaveStatus::ok);
    EXPECT_EQ(read_file(path), image_of_song());
    EXPECT_EQ(write_song_file(temp_path("no_such_dir/x.vm2")), SongSaveStatus::io_error);
    EXPECT_STREQ(song_save_message(SongSaveStatus::io_error), "I/O Error! - press a key.");
}

TEST_F(SongFile, RoundTripKeepsTheWholeSong) {
    std::mt19937 rng(7);
    auto any = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    make_patterns(6);
    for (int p = 0; p < 6; ++p)
        for (int k = 0; k < 200; ++k)
            set_cell(p, any(64), any(9), any(97), any(32), any(16), any(256));
    for (int p = 0; p < 6; ++p) (*patterns[3])[10][p] = (*patterns[1])[10][p];
    for (int i = 1; i <= 31; ++i)
        for (int b = 0; b < 15; ++b) Instrument[i][b] = static_cast<uint8_t>(any(256));
    for (int i = 1; i <= 31; ++i) Ins_names[i].set("Instrument " + std::to_string(i) + "xyz");
    for (int k = 0; k < 256; ++k) {
        arpeggio[k] = static_cast<uint8_t>(any(256));
        acommands[k] = static_cast<uint8_t>(any(256));
    }
    for (uint8_t &e : PatternList) e = static_cast<uint8_t>(any(6));
    PLength = 77;
    PRestart = 5;
    Current_BPM = 201;

    std::vector<uint8_t> image = image_of_song();
    pattern saved[6];
    for (int p = 0; p < 6; ++p) std::memcpy(saved[p], *patterns[p], sizeof(pattern));
    ins_type instruments[32];
    std::memcpy(instruments, Instrument, sizeof instruments);
    uint8_t arp[256], cmd[256], order[128];
    std::memcpy(arp, arpeggio, 256);
    std::memcpy(cmd, acommands, 256);
    std::memcpy(order, PatternList, 128);

    fresh_song();
    ASSERT_EQ(read_image(image), SongLoadStatus::ok);
    ASSERT_EQ(PattCount, 6);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(0, std::memcmp(saved[p], *patterns[p], sizeof(pattern))) << p;
    EXPECT_EQ(0, std::memcmp(work_pattern, saved[0], sizeof(pattern)));
    EXPECT_EQ(0, std::memcmp(instruments, Instrument, sizeof instruments));
    EXPECT_EQ(0, std::memcmp(arp, arpeggio, 256));
    EXPECT_EQ(0, std::memcmp(cmd, acommands, 256));
    EXPECT_EQ(0, std::memcmp(order, PatternList, 128));
    EXPECT_EQ(PLength, 77);
    EXPECT_EQ(PRestart, 5);
    EXPECT_EQ(Current_BPM, 201);
    for (int i = 1; i <= 29; ++i)
        EXPECT_EQ(Ins_names[i].str(), "Instrument " + std::to_string(i) + "xyz");
    // Only two characters of name 30 are stored, and nothing of name 31.
    EXPECT_EQ(Ins_names[30].str(), "In");
    EXPECT_EQ(Ins_names[31].str(), "");
    // Writing the loaded song again gives the same bytes, but for name 30's length, which now
    // says what the file holds of it.
    std::vector<uint8_t> again = image_of_song();
    ASSERT_EQ(again.size(), image.size());
    EXPECT_EQ(again[470 + 17 * 29], 2);
    again[470 + 17 * 29] = image[470 + 17 * 29];
    EXPECT_EQ(again, image);
}

TEST_F(SongFile, ReadsAFixtureBuiltFromTheLayout) {
    std::vector<uint8_t> f = fixture(2);
    std::memcpy(f.data(), "XXXX", 4); // the identifier is never checked
    put16(f, 1094, 2);
    f[1612 + 0] = 2;                                 // pattern 0, channel 0: track 2
    f[1612 + 9 + 8] = 1;                             // pattern 1, channel 8: track 1
    f[1612 + 9 * 2] = 7;                             // rows from PattCount up mean nothing
    put_track_cell(f, 2, 5, 37 * 2 + 1, 0x13, 0x2F); // C-3, instrument 17, effect 3, 2F
    put_track_cell(f, 1, 63, 96 * 2, 0x1C, 0x40);    // B-7, instrument 1, effect C, 40
    f[5 + 15 * 2 + 9] = 0x4A;                        // instrument 3, byte 9
    f[1096] = 3;
    f[1097] = 2;
    put16(f, 1098, 300);
    f[1100 + 7] = 150;
    f[1356 + 7] = 254;
    ASSERT_EQ(read_image(f), SongLoadStatus::ok);
    ASSERT_EQ(PattCount, 2);
    const data_type &a = (*patterns[0])[5][0];
    EXPECT_EQ(a.note, 37);
    EXPECT_EQ(a.ins, 17);
    EXPECT_EQ(a.effect, 3);
    EXPECT_EQ(a.p1 * 16 + a.p2, 0x2F);
    const data_type &b = (*patterns[1])[63][8];
    EXPECT_EQ(b.note, 96);
    EXPECT_EQ(b.ins, 1);
    EXPECT_EQ(b.effect, 12);
    EXPECT_EQ((*patterns[1])[62][8].note, 0);
    EXPECT_EQ(Instrument[3][9], 0x4A);
    EXPECT_EQ(PLength, 3);
    EXPECT_EQ(PRestart, 2);
    EXPECT_EQ(Current_BPM, 300);
    EXPECT_EQ(arpeggio[7], 150);
    EXPECT_EQ(acommands[7], 254);
    EXPECT_EQ(patterns[2], nullptr);
}

// Damaged files are refused whole: nothing of the song in memory changes.
TEST_F(SongFile, RefusesDamagedFilesAndChangesNothing) {
    struct Case {
        const char *what;
        void (*damage)(std::vector<uint8_t> &f);
    };
    const Case cases[] = {
        {"empty file", [](std::vector<uint8_t> &f) { f.resize(5); }},
        {"ends inside the instruments", [](std::vector<uint8_t> &f) { f.resize(100); }},
        {"ends before the voice mask", [](std::vector<uint8_t> &f) { f.resize(2188); }},
        {"ends inside the voice mask", [](std::vector<uint8_t> &f) { f.resize(2189); }},
        {"ends inside a used track", [](std::vector<uint8_t> &f) { f.resize(2190 + 192 + 100); }},
        {"pattern count 0", [](std::vector<uint8_t> &f) { put16(f, 1094, 0); }},
        {"pattern count 65", [](std::vector<uint8_t> &f) { put16(f, 1094, 65); }},
        {"pattern count FFFFh", [](std::vector<uint8_t> &f) { put16(f, 1094, 0xFFFF); }},
        {"track number past the pool", [](std::vector<uint8_t> &f) { f[1612 + 4] = 3; }},
        {"track number 255", [](std::vector<uint8_t> &f) { f[1612 + 4] = 255; }},
    };
    for (const Case &c : cases) {
        fresh_song();
        std::vector<uint8_t> f = fixture(2);
        f[1612 + 0] = 1;
        f[1612 + 1] = 2;
        f[5] = 0x77; // instrument 1, byte 0
        f[966] = 9;  // order list
        f[1096] = 9; // PLength
        c.damage(f);
        EXPECT_EQ(read_image(f), SongLoadStatus::io_error) << c.what;
        EXPECT_EQ(PattCount, 1) << c.what;
        EXPECT_NE(patterns[0], nullptr) << c.what;
        EXPECT_EQ(Instrument[1][0], i1[0]) << c.what;
        EXPECT_EQ(PatternList[0], 0) << c.what;
        EXPECT_EQ(PLength, 1) << c.what;
    }
    // The same file undamaged reads, and trailing bytes after the last track do no harm.
    fresh_song();
    std::vector<uint8_t> f = fixture(2);
    f[1612 + 1] = 2;
    f.resize(f.size() + 50, 0xEE);
    EXPECT_EQ(read_image(f), SongLoadStatus::ok);
    // Notes past B-7 up to 127 are what the writer stores: they load as they are.
    fresh_song();
    f = fixture(2);
    f[1612 + 1] = 2;
    put_track_cell(f, 2, 9, 97 * 2, 0, 0);
    put_track_cell(f, 2, 10, 127 * 2, 0, 0);
    EXPECT_EQ(read_image(f), SongLoadStatus::ok);
    EXPECT_EQ((*patterns[0])[9][1].note, 97);
    EXPECT_EQ((*patterns[0])[10][1].note, 127);
}

TEST_F(SongFile, MemoryShortages) {
    std::vector<uint8_t> f = fixture(0);
    put16(f, 1094, 64);
    // Below the loader's 65535-byte buffer nothing is read.
    heap_set_budget(65000);
    for (auto &p : patterns) p = nullptr;
    PattCount = 0;
    EXPECT_EQ(read_image(f), SongLoadStatus::not_enough_memory);
    EXPECT_EQ(PattCount, 0);
    // Room for the buffer but not for 64 pattern blocks: the song in memory stays whole.
    heap_set_budget(75000);
    for (auto &p : patterns) p = nullptr;
    PattCount = 0;
    ASSERT_TRUE(New_pattern());
    ASSERT_TRUE(New_pattern());
    (*patterns[1])[3][3].note = 40;
    const int64_t free_before = heap_memavail();
    EXPECT_EQ(read_image(f), SongLoadStatus::out_of_memory);
    EXPECT_EQ(PattCount, 2);
    EXPECT_EQ((*patterns[1])[3][3].note, 40);
    EXPECT_EQ(patterns[2], nullptr);
    EXPECT_EQ(heap_memavail(), free_before);
}

// Random damage anywhere: the reader either takes the file whole or refuses it whole, and what
// it takes is a song the editor can hold.
TEST_F(SongFile, RandomlyDamagedFilesGiveAValidSongOrNone) {
    make_patterns(3);
    for (int p = 0; p < 3; ++p)
        for (int row = 0; row < 64; row += 3)
            set_cell(p, row, (row + p) % 9, 1 + row, 1 + p, row % 16, row);
    std::vector<uint8_t> image = image_of_song();
    std::mt19937 rng(99);
    int taken = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> f = image;
        int hits = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < hits; ++k) {
            size_t at = round % 2 ? 1094 + rng() % 2 : rng() % f.size();
            f[at] = static_cast<uint8_t>(rng());
        }
        if (round % 5 == 0) f.resize(rng() % f.size());
        fresh_song();
        SongLoadStatus status = read_image(f);
        ASSERT_TRUE(status == SongLoadStatus::ok || status == SongLoadStatus::io_error);
        if (status != SongLoadStatus::ok) {
            EXPECT_EQ(PattCount, 1);
            continue;
        }
        ++taken;
        ASSERT_GE(PattCount, 1);
        ASSERT_LE(PattCount, 64);
        for (int p = 0; p < PattCount; ++p)
            for (int row = 0; row < 64; ++row)
                for (int c = 0; c < 9; ++c) ASSERT_LE((*patterns[p])[row][c].note, 127);
    }
    EXPECT_GT(taken, 20);
}
