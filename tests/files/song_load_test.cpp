// Loading a song as the load command does once a file is chosen.
#include <gtest/gtest.h>

#include "editor/main_program.h"
#include "engine/song_model.h"
#include "files/song_commands.h"
#include "files/song_load.h"
#include "platform/machine.h"
#include "tests/support/files_test_support.h"

using namespace vemo;

namespace {
class SongLoad : public testing::Test {
  protected:
    void SetUp() override { fresh_song(); }
};

void expect_empty_song() {
    EXPECT_EQ(PattCount, 1);
    ASSERT_NE(patterns[0], nullptr);
    for (int row = 0; row < 64; ++row)
        for (int c = 0; c < 9; ++c) EXPECT_EQ(work_pattern[row][c].note, 0);
    EXPECT_EQ(PLength, 1);
    EXPECT_EQ(PatternList[0], 0);
}
} // namespace

TEST_F(SongLoad, SetsTheEditorUpForTheLoadedSong) {
    std::vector<uint8_t> f = fixture(1);
    f[1612 + 3] = 1;
    put_track_cell(f, 1, 0, 49 * 2, 0x20, 0x00); // C-4, instrument 2
    put16(f, 2188, 0x0000);                      // every voice off in the file
    put16(f, 1098, 150);
    std::string path = temp_path("tune.xyz");
    write_file(path, f);
    for (bool &on : channel_active) on = false;
    Current_speed = 12;
    Current_ins = 9;
    Current_pattern = 3;
    Current_line = 40;
    SongLoadResult r = load_song_file(path);
    EXPECT_EQ(r.status, SongLoadStatus::ok);
    EXPECT_EQ(song_load_message(r), "");
    EXPECT_EQ(savename, "files_" + std::to_string(getpid()) + "_tune.VM2");
    for (bool on : channel_active) EXPECT_TRUE(on);
    EXPECT_EQ(Current_speed, 6);
    EXPECT_EQ(Current_ins, 1);
    EXPECT_EQ(Current_pattern, 0);
    EXPECT_EQ(Current_line, 0);
    EXPECT_EQ(Current_BPM, 150);
    EXPECT_EQ(pit_divisor(), 2982950u / 150);
    EXPECT_EQ(work_pattern[0][3].note, 49);
    EXPECT_EQ(work_pattern[0][3].ins, 2);
}

TEST_F(SongLoad, FailuresLeaveTheEmptySongWithItsMessage) {
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes; // empty: no file at all
        const char *message;
    };
    std::vector<uint8_t> v12 = fixture(0);
    v12[4] = 12;
    std::vector<uint8_t> short_file = fixture(0);
    short_file.resize(300);
    std::vector<uint8_t> bad_track = fixture(0);
    bad_track[1612] = 4;
    std::vector<uint8_t> only_id = {'V', 'e', 'm', 'o'};
    const Case cases[] = {
        {"missing file", {}, "I/O Error! - press a key."},
        {"version 12", v12, "Unknown File Type (12)"},
        {"ends early", short_file, "I/O Error! - press a key."},
        {"track past the pool", bad_track, "I/O Error! - press a key."},
        {"no version byte", only_id, "I/O Error! - press a key."},
    };
    for (const Case &c : cases) {
        fresh_song();
        PatternList[0] = 5;
        PLength = 20;
        std::string path = temp_path(std::string("bad") + std::to_string(&c - cases));
        std::remove(path.c_str());
        if (!c.bytes.empty()) write_file(path, c.bytes);
        SongLoadResult r = load_song_file(path);
        EXPECT_EQ(song_load_message(r), c.message) << c.what;
        expect_empty_song();
        EXPECT_EQ(Current_speed, 6) << c.what;
        for (bool on : channel_active) EXPECT_TRUE(on) << c.what;
    }
}

// The editor keeps the tempo within 50..255; so does a load, whatever the file says.
TEST_F(SongLoad, StoredTempoIsBroughtIntoTheEditorsRange) {
    const int cases[][2] = {{0, 50},    {20, 50},   {50, 50},    {125, 125},
                            {255, 255}, {256, 255}, {60000, 255}};
    for (const auto &c : cases) {
        std::vector<uint8_t> f = fixture(0);
        put16(f, 1098, static_cast<uint16_t>(c[0]));
        std::string path = temp_path("tempo.vm2");
        write_file(path, f);
        ASSERT_EQ(load_song_file(path).status, SongLoadStatus::ok);
        EXPECT_EQ(Current_BPM, c[1]) << c[0];
        EXPECT_EQ(pit_divisor(), 2982950u / c[1]) << c[0];
    }
}
