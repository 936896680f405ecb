// Loading a song as the load command does once a file is chosen.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "editor/main_program.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_commands.h"
#include "files/song_load.h"
#include "platform/heap.h"
#include "platform/machine.h"
#include "tests/support/files_test_support.h"

using namespace vemo;

namespace {
class SongLoad : public testing::Test {
  protected:
    void SetUp() override { fresh_song(); }
};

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

// Everything a refused load must leave as it was: the song as a save would write it, the
// work copy, the save name, the cursor, the view and the voices.
struct EditorState {
    std::vector<uint8_t> image;
    std::vector<uint8_t> work;
    std::string name;
    int pattern, line, chan, mode, order, speed, ins, bpm;
    std::vector<bool> voices;
    bool operator==(const EditorState &) const = default;
};

EditorState editor_state() {
    EditorState e;
    EXPECT_EQ(build_song_image(e.image), SongSaveStatus::ok);
    const auto *w = reinterpret_cast<const uint8_t *>(work_pattern);
    e.work.assign(w, w + sizeof(pattern));
    e.name = savename;
    e.pattern = Current_pattern;
    e.line = Current_line;
    e.chan = Current_Chan;
    e.mode = Current_mode;
    e.order = Order;
    e.speed = Current_speed;
    e.ins = Current_ins;
    e.bpm = Current_BPM;
    e.voices.assign(channel_active, channel_active + 9);
    return e;
}

// A song with unsaved work: three patterns, notes, an order list, a tempo, a moved cursor.
void song_with_work() {
    fresh_song();
    make_patterns(3);
    set_cell(2, 17, 4, 50, 3, 0xC, 0x30);
    set_cell(0, 0, 0, 13, 1, 0, 0);
    std::memcpy(Instrument[2], "ABCDEFGHIJKLMNO", 15);
    arpeggio[7] = 9;
    PatternList[1] = 2;
    PLength = 2;
    Current_BPM = 140;
    Current_pattern = 2;
    load_work_pattern();
    work_pattern[5][5].note = 61; // only in the work copy so far
    Current_line = 33;
    Current_Chan = 4;
    Current_mode = 3;
    Order = 1;
    Current_speed = 3;
    Current_ins = 7;
    channel_active[6] = false;
    savename = "work.vm2";
}

// Each way a load used to lose the song in memory: the file is read and checked whole before
// it replaces anything.
TEST_F(SongLoad, RefusedFileLeavesTheSongAsItWas) {
    namespace fs = std::filesystem;
    enum class Kind { bytes, none, directory, fifo };
    struct Case {
        const char *what;
        Kind kind;
        std::vector<uint8_t> bytes;
        const char *message;
        int64_t heap = 0; // 0: the default
    };
    std::vector<uint8_t> v12 = fixture(0);
    v12[4] = 12;
    std::vector<uint8_t> short_file = fixture(0);
    short_file.resize(300);
    std::vector<uint8_t> bad_track = fixture(0);
    bad_track[1612] = 4;
    std::vector<uint8_t> bad_count = fixture(0);
    put16(bad_count, 1094, 65);
    // A version 6 file of 64 raw patterns: more blocks than a small heap holds.
    std::vector<uint8_t> big_v6(1612 + 64 * 2880, 0);
    std::memcpy(big_v6.data(), "Vemo", 4);
    big_v6[4] = 6;
    big_v6[1094] = 64;
    big_v6[1096] = 1;
    const Case cases[] = {
        {"missing file", Kind::none, {}, "I/O Error! - press a key."},
        {"0 bytes", Kind::bytes, {}, "I/O Error! - press a key."},
        {"no version byte", Kind::bytes, {'V', 'e', 'm', 'o'}, "I/O Error! - press a key."},
        {"version 12", Kind::bytes, v12, "Unknown File Type (12)"},
        {"ends early", Kind::bytes, short_file, "I/O Error! - press a key."},
        {"track past the pool", Kind::bytes, bad_track, "I/O Error! - press a key."},
        {"65 patterns", Kind::bytes, bad_count, "I/O Error! - press a key."},
        {"a directory", Kind::directory, {}, "I/O Error! - press a key."},
        {"a FIFO", Kind::fifo, {}, "I/O Error! - press a key."},
        {"out of memory", Kind::bytes, big_v6, "Out of Memory! - press any key.", 120000},
        {"no loader buffer", Kind::bytes, fixture(0),
         "Not enough memory to complete operation! - press any key.", 70000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        song_with_work();
        if (c.heap != 0) {
            // The same song on a smaller heap.
            for (auto &p : patterns) p = nullptr;
            heap_set_budget(c.heap);
            PattCount = 0;
            for (int t = 0; t < 3; ++t) ASSERT_TRUE(New_pattern());
            set_cell(2, 17, 4, 50, 3, 0xC, 0x30);
            load_work_pattern();
        }
        EditorState before = editor_state();
        int64_t free_before = heap_memavail();
        std::string path = temp_path(std::string("refused") + std::to_string(&c - cases));
        fs::remove_all(path);
        if (c.kind == Kind::bytes) write_file(path, c.bytes);
        if (c.kind == Kind::directory) fs::create_directory(path);
        if (c.kind == Kind::fifo) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        }
        SongLoadResult r = load_song_file(path);
        EXPECT_EQ(song_load_message(r), c.message);
        EXPECT_TRUE(editor_state() == before);
        EXPECT_EQ(heap_memavail(), free_before);
        fs::remove_all(path);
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
