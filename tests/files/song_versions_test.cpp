// Song files of the earlier layouts: their offsets, note shifts and timing, and damaged files
// of every version, which must leave a valid song.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_file.h"
#include "files/song_load.h"
#include "platform/heap.h"
#include "tests/support/dialogs_support.h"

using namespace vemo;

namespace {
struct Layout {
    size_t ins_bytes, names, order, pattcount, length, restart, timing, arpeggio, patterns,
        pattern_size;
};
// Offsets from the start of the file, as the old layouts have them.
Layout layout(int v) {
    switch (v) {
    case 1:
        return {11, 346, 842, 1097, 1099, 1100, 1101, 0, 1103, 2880};
    case 2:
    case 3:
        return {11, 346, 842, 970, 972, 973, 974, 0, 976, 2880};
    case 4:
        return {15, 470, 966, 1094, 1096, 1097, 1098, 0, 1100, 2880};
    case 7:
        return {15, 470, 966, 1094, 1096, 1097, 1098, 1100, 1612, 1728};
    default:
        return {15, 470, 966, 1094, 1096, 1097, 1098, 1100, 1612, 2880};
    }
}

void put16(std::vector<uint8_t> &f, size_t at, uint16_t v) {
    f[at] = static_cast<uint8_t>(v & 0xFF);
    f[at + 1] = static_cast<uint8_t>(v >> 8);
}

// A file of version 1..7 with `count` empty patterns and the timing field `timing`.
std::vector<uint8_t> old_file(int v, int count, uint16_t timing) {
    Layout l = layout(v);
    std::vector<uint8_t> f(l.patterns + l.pattern_size * static_cast<size_t>(count), 0);
    std::memcpy(f.data(), "Vemo", 4);
    f[4] = static_cast<uint8_t>(v);
    put16(f, l.pattcount, static_cast<uint16_t>(count));
    f[l.length] = 1;
    put16(f, l.timing, timing);
    return f;
}

void put_cell(std::vector<uint8_t> &f, int v, int t, int row, int ch, const data_type &c) {
    Layout l = layout(v);
    size_t at = l.patterns + l.pattern_size * static_cast<size_t>(t);
    if (v == 7) {
        pack_cell(c, &f[at + 3 * static_cast<size_t>(9 * row + ch)]);
    } else {
        uint8_t *p = &f[at + 5 * static_cast<size_t>(9 * row + ch)];
        p[0] = c.note;
        p[1] = c.ins;
        p[2] = c.effect;
        p[3] = c.p1;
        p[4] = c.p2;
    }
}

class SongVersions : public InTempDir {
  protected:
    SongLoadResult load(const std::vector<uint8_t> &bytes) {
        std::string path = base + "/song.vm2";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return load_song_file(path);
    }
};

TEST_F(SongVersions, NoteShiftOfEachVersion) {
    const int want[8] = {37, 37, 25, 25, 25, 13, 13, 0};
    for (int v = 1; v <= 7; ++v) {
        SCOPED_TRACE(v);
        std::vector<uint8_t> f = old_file(v, 2, 50);
        put_cell(f, v, 0, 0, 0, {13, 2, 0, 0, 0});
        const auto top = static_cast<uint8_t>(96 - (v <= 2 ? 24 : v <= 5 ? 12 : 0));
        put_cell(f, v, 1, 63, 8, {top, 31, 15, 15, 15});
        SongLoadResult r = load(f);
        ASSERT_EQ(r.status, SongLoadStatus::ok);
        EXPECT_EQ(PattCount, 2);
        EXPECT_EQ((*patterns[0])[0][0].note, want[v - 1]);
        EXPECT_EQ((*patterns[0])[0][0].ins, 2);
        EXPECT_EQ(work_pattern[0][0].note, want[v - 1]);
        EXPECT_EQ((*patterns[1])[63][8].note, 96);
        EXPECT_EQ((*patterns[1])[63][8].ins, 31);
        EXPECT_EQ((*patterns[1])[63][8].p2, 15);
        EXPECT_EQ((*patterns[1])[0][0].note, 0); // empty cells stay empty
    }
}

TEST_F(SongVersions, FieldsAtTheirOffsets) {
    for (int v = 1; v <= 7; ++v) {
        SCOPED_TRACE(v);
        Layout l = layout(v);
        std::vector<uint8_t> f = old_file(v, 1, v == 7 ? 140 : 0);
        for (size_t b = 0; b < l.ins_bytes; ++b)
            f[5 + l.ins_bytes * 2 + b] = static_cast<uint8_t>(b + 1);
        f[l.names + 17] = 3; // name 2: length 3
        std::memcpy(&f[l.names + 18], "Bas", 3);
        f[l.order + 5] = 7;
        f[l.length] = 9;
        f[l.restart] = 4;
        if (l.arpeggio != 0) {
            f[l.arpeggio + 10] = 0x21;
            f[l.arpeggio + 256 + 10] = 0x33;
        }
        // Values the load must replace or clear.
        Instrument[3][11] = 5;
        Instrument[3][12] = 6;
        arpeggio[10] = 0x55;
        Current_BPM = 111;
        ASSERT_EQ(load(f).status, SongLoadStatus::ok);
        for (size_t b = 0; b < l.ins_bytes; ++b) EXPECT_EQ(Instrument[3][b], b + 1) << b;
        if (l.ins_bytes == 11) {
            EXPECT_EQ(Instrument[3][11], 0);
            EXPECT_EQ(Instrument[3][12], 0);
        }
        EXPECT_EQ(Ins_names[2].str(), "Bas");
        EXPECT_EQ(PatternList[5], 7);
        EXPECT_EQ(PLength, 9);
        EXPECT_EQ(PRestart, 4);
        EXPECT_EQ(arpeggio[10], l.arpeggio ? 0x21 : 0);
        EXPECT_EQ(acommands[10], l.arpeggio ? 0x33 : 0);
        // Rate 0 keeps the tempo; version 7 stores the tempo itself.
        EXPECT_EQ(Current_BPM, v == 7 ? 140 : 111);
    }
}

TEST_F(SongVersions, RateBecomesTempo) {
    for (int v = 1; v <= 6; ++v) {
        SCOPED_TRACE(v);
        Current_BPM = 90;
        ASSERT_EQ(load(old_file(v, 1, 50)).status, SongLoadStatus::ok);
        EXPECT_EQ(Current_BPM, 125);
    }
}

TEST_F(SongVersions, Version7LengthIsExact) {
    std::vector<uint8_t> f = old_file(7, 3, 125);
    EXPECT_EQ(f.size(), 6796u);
    EXPECT_EQ(load(f).status, SongLoadStatus::ok);
    EXPECT_EQ(PattCount, 3);
    f.pop_back();
    EXPECT_EQ(load(f).status, SongLoadStatus::io_error);
    EXPECT_EQ(PattCount, 3); // the song loaded before stays
}

TEST_F(SongVersions, Version8IsVersion9WithoutTheVoiceMask) {
    while (PattCount < 3) ASSERT_TRUE(New_pattern());
    (*patterns[2])[5][4] = {50, 3, 1, 2, 3};
    (*patterns[0])[0][0] = {13, 1, 0, 0, 0};
    PatternList[1] = 2;
    PLength = 2;
    Current_BPM = 150;
    arpeggio[3] = 9;
    std::memcpy(Instrument[4], "ABCDEFGHIJKLMNO", 15);
    load_work_pattern();
    std::vector<uint8_t> v9;
    ASSERT_EQ(build_song_image(v9), SongSaveStatus::ok);
    std::vector<uint8_t> v8 = v9;
    v8.erase(v8.begin() + sf_voicemask, v8.begin() + sf_voicemask + 2);
    v8[4] = 8;
    EXPECT_EQ(v9.size(), v8.size() + 2);
    auto snapshot = [] {
        std::vector<uint8_t> s;
        build_song_image(s);
        return s;
    };
    ASSERT_EQ(load(v9).status, SongLoadStatus::ok);
    std::vector<uint8_t> from9 = snapshot();
    ASSERT_EQ(load(v8).status, SongLoadStatus::ok);
    std::vector<uint8_t> from8 = snapshot();
    EXPECT_EQ(from8, from9);
    EXPECT_EQ((*patterns[2])[5][4].note, 50);
    EXPECT_EQ(Current_BPM, 150);
}

TEST_F(SongVersions, Version8NeedsTheLoaderBuffer) {
    std::vector<uint8_t> v9;
    ASSERT_EQ(build_song_image(v9), SongSaveStatus::ok);
    v9.erase(v9.begin() + sf_voicemask, v9.begin() + sf_voicemask + 2);
    v9[4] = 8;
    reset(60000);
    SongLoadResult r = load(v9);
    EXPECT_EQ(r.status, SongLoadStatus::not_enough_memory);
    EXPECT_EQ(PattCount, 1);
}

// A shifted note of 97..127 is kept as it is: the engine plays it as no note and the screen
// draws it clamped. Only a note past 127 cannot be carried and is cleared.
TEST_F(SongVersions, NotesBeyondB7AfterTheShiftAreKept) {
    std::vector<uint8_t> f = old_file(1, 1, 0);
    put_cell(f, 1, 0, 3, 3, {80, 1, 0, 0, 0});  // 80 + 24 = 104
    put_cell(f, 1, 0, 4, 3, {103, 1, 0, 0, 0}); // 127
    put_cell(f, 1, 0, 5, 3, {110, 1, 0, 0, 0}); // 134: too high for any song
    SongLoadResult r = load(f);
    EXPECT_EQ(r.status, SongLoadStatus::ok);
    EXPECT_EQ(work_pattern[3][3].note, 104);
    EXPECT_EQ(work_pattern[4][3].note, 127);
    EXPECT_EQ(work_pattern[5][3].note, 0);
    EXPECT_EQ(work_pattern[5][3].ins, 1);
    EXPECT_EQ(r.cleared_cells, 1);
}

// The raw cells of versions 1 to 6 hold whole bytes: a field the song's cells cannot carry
// (only in a damaged file) becomes 0, the rest of the cell and of the song loads, and the
// load counts the cells it cleared.
TEST_F(SongVersions, RawCellOutOfRangeIsCleared) {
    struct Case {
        data_type cell, want;
    };
    const Case cases[] = {
        {{1, 32, 3, 4, 5}, {1, 0, 3, 4, 5}},        {{1, 1, 16, 0, 0}, {1, 1, 0, 0, 0}},
        {{0, 0, 0, 63, 2}, {0, 0, 0, 0, 2}},        {{0, 0, 0, 0, 240}, {0, 0, 0, 0, 0}},
        {{0, 255, 255, 255, 255}, {0, 0, 0, 0, 0}},
    };
    for (int v = 1; v <= 6; ++v)
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "version " << v << " ins " << int(c.cell.ins)
                                            << " effect " << int(c.cell.effect) << " p1 "
                                            << int(c.cell.p1) << " p2 " << int(c.cell.p2));
            reset();
            std::vector<uint8_t> f = old_file(v, 2, 0);
            put_cell(f, v, 1, 63, 8, c.cell);
            put_cell(f, v, 1, 62, 8, {13, 2, 0, 0, 0});
            SongLoadResult r = load(f);
            EXPECT_EQ(r.status, SongLoadStatus::ok);
            EXPECT_EQ(r.cleared_cells, 1);
            ASSERT_EQ(PattCount, 2);
            data_type got = (*patterns[1])[63][8];
            data_type want = c.want;
            if (want.note != 0)
                want.note = static_cast<uint8_t>(want.note + (v <= 2 ? 24 : v <= 5 ? 12 : 0));
            EXPECT_EQ(0, std::memcmp(&got, &want, sizeof got));
            EXPECT_NE((*patterns[1])[62][8].note, 0);
        }
    // The largest values the editor makes load untouched.
    std::vector<uint8_t> f = old_file(6, 1, 0);
    put_cell(f, 6, 0, 0, 0, {96, 31, 15, 15, 15});
    SongLoadResult r = load(f);
    EXPECT_EQ(r.status, SongLoadStatus::ok);
    EXPECT_EQ(r.cleared_cells, 0);
    EXPECT_EQ(work_pattern[0][0].ins, 31);
}

// A stored timer rate becomes the tempo computed in 16 bits, as on the PC: 6600 calls per
// second give (66000 mod 65536) div 4 = 116.
TEST_F(SongVersions, RateToTempoIsComputedIn16Bits) {
    const int cases[][2] = {{50, 125}, {100, 250}, {6600, 116}, {26215, 50}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c[0]);
        ASSERT_EQ(load(old_file(4, 1, static_cast<uint16_t>(c[0]))).status, SongLoadStatus::ok);
        EXPECT_EQ(Current_BPM, c[1]);
    }
}

// Every version, cut short at many lengths and with bytes changed at random: the load never
// reads outside the file, reports what it found and leaves a song the editor can work on.
TEST_F(SongVersions, DamagedFilesLeaveAValidSong) {
    std::mt19937 random(12345);
    for (int v = 1; v <= 9; ++v) {
        SCOPED_TRACE(v);
        std::vector<uint8_t> good;
        if (v == 9 || v == 8) {
            reset();
            while (PattCount < 2) ASSERT_TRUE(New_pattern());
            (*patterns[1])[1][1] = {20, 2, 3, 4, 5};
            ASSERT_EQ(build_song_image(good), SongSaveStatus::ok);
            if (v == 8) {
                good.erase(good.begin() + sf_voicemask, good.begin() + sf_voicemask + 2);
                good[4] = 8;
            }
        } else {
            good = old_file(v, 2, 50);
            put_cell(good, v, 1, 1, 1, {20, 2, 3, 4, 5});
        }
        std::vector<std::vector<uint8_t>> damaged;
        for (size_t n = 0; n < good.size(); n += n < 16 ? 1 : 53)
            damaged.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
        for (int k = 0; k < 150; ++k) {
            std::vector<uint8_t> f = good;
            int changes = 1 + static_cast<int>(random() % 8);
            for (int c = 0; c < changes; ++c)
                f[random() % f.size()] = static_cast<uint8_t>(random());
            // Now and then the pattern count itself.
            if (k % 5 == 0)
                f[v == 1 ? 1097 : v <= 3 ? 970 : 1094] = static_cast<uint8_t>(random() % 70);
            damaged.push_back(f);
        }
        for (const auto &f : damaged) {
            reset();
            int64_t free_before = heap_memavail();
            SongLoadResult r = load(f);
            (void)r;
            ASSERT_GE(PattCount, 1);
            ASSERT_LE(PattCount, kMaxPatterns);
            for (int t = 0; t < kMaxPatterns; ++t) {
                ASSERT_EQ(patterns[t] != nullptr, t < PattCount) << "slot " << t;
                if (t >= PattCount) continue;
                for (int row = 0; row < 64; ++row)
                    for (int ch = 0; ch < 9; ++ch) ASSERT_LE((*patterns[t])[row][ch].note, 127);
            }
            // Only the pattern blocks stay allocated.
            EXPECT_EQ(heap_memavail(), free_before - 2880 * (PattCount - 1));
        }
    }
}
} // namespace
