// Module import on module images built byte by byte: the tags and their channel counts,
// periods to notes, the effect conversion, the order list, damaged files and a short heap,
// and Ctrl-L through the requester.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "editor/main_program.h"
#include "engine/song_model.h"
#include "files/config_file.h"
#include "files/module_import.h"
#include "files/pattern_store.h"
#include "files/song_commands.h"
#include "platform/dos.h"
#include "platform/heap.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/keep.h"

using namespace vemo;

namespace {
// A module of `count` patterns with the tag and order list given; all entries empty.
struct Module {
    // The whole module file as raw bytes. Tests may patch or lengthen it after construction, and
    // import() takes its size at the moment of the call.
    std::vector<uint8_t> bytes;
    int channels;
    // One pattern takes 64 rows of 4-byte entries per channel, so 256 bytes times the channels: 4
    // channels and 1 pattern give 1084 + 1024 = 2108 bytes. In the initializer `channels` is the
    // parameter, not the member that is set after `bytes`.
    Module(const char *tag, int channels, int count, std::vector<uint8_t> order)
        : bytes(1084 + static_cast<size_t>(count) * 256 * channels), channels(channels) {
        // The song length is simply the number of orders given, so an empty list makes a module of
        // length 0.
        bytes[950] = static_cast<uint8_t>(order.size());
        bytes[951] = 127;
        for (size_t i = 0; i < order.size(); ++i) bytes[952 + i] = order[i];
        // Copies exactly four bytes and no terminator, so a tag may hold NUL characters but must
        // be at least four bytes long.
        std::memcpy(&bytes[1080], tag, 4);
    }
    // Entries lie pattern by pattern, then row by row, with the channels of a row side by side.
    // With 8 channels, pattern 1, row 2, channel 0 is entry 512 + 16 = 528, at byte 1084 + 2112 =
    // 3196. Nothing checks the range: p, row and c must lie within what the constructor allocated.
    void entry(int p, int row, int c, uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4) {
        size_t at = 1084 + (static_cast<size_t>(p) * 64 * channels + row * channels + c) * 4;
        bytes[at] = b1;
        bytes[at + 1] = b2;
        bytes[at + 2] = b3;
        bytes[at + 3] = b4;
    }
    // An entry of period `period` and sample `sample`, no effect.
    void note(int p, int row, int c, unsigned period, unsigned sample) {
        // The sample number is split: its high nibble shares the first byte with the top of the
        // period, its low nibble leads the third. Period 428 (0x1AC) with sample 17 (0x11) gives
        // 11 AC 10 00. The period must stay below 4096 or it would spill into the sample's nibble.
        entry(p, row, c, static_cast<uint8_t>((sample & 0xF0) | (period >> 8)),
              static_cast<uint8_t>(period & 0xFF), static_cast<uint8_t>((sample & 0x0F) << 4), 0);
    }
    ModuleImportResult import() const { return import_module_image(bytes.data(), bytes.size()); }
};

// Uses EXPECT rather than ASSERT, so one wrong field does not hide the others. Wrap calls in
// SCOPED_TRACE when looping, as the failure itself points here.
void expect_cell(const data_type &c, int note, int ins, int effect, int p1, int p2) {
    EXPECT_EQ(c.note, note);
    EXPECT_EQ(c.ins, ins);
    EXPECT_EQ(c.effect, effect);
    EXPECT_EQ(c.p1, p1);
    EXPECT_EQ(c.p2, p2);
}

// Everything the import may replace, to compare before and after a refused import.
struct SongState {
    uint8_t length;
    uint8_t order[128];
    uint16_t count;
    std::vector<uint8_t> cells;
    // Takes a deep copy of the globals. Holding the pattern pointers instead would compare a block
    // with itself and miss cells overwritten in place.
    static SongState now() {
        SongState s{PLength, {}, PattCount, {}};
        std::memcpy(s.order, PatternList, 128);
        // Empty slots add nothing to the cells, so the number of patterns is compared separately
        // through `count`.
        for (int n = 0; n < kMaxPatterns; ++n)
            if (patterns[n] != nullptr) {
                auto *b = reinterpret_cast<const uint8_t *>(patterns[n]);
                s.cells.insert(s.cells.end(), b, b + sizeof(pattern));
            }
        return s;
    }
    bool operator==(const SongState &o) const {
        // All 128 order entries count, also those behind the song length: a refused import must
        // not have written there either.
        return length == o.length && std::memcmp(order, o.order, 128) == 0 && count == o.count &&
               cells == o.cells;
    }
};

// A song of two patterns with notes and its own order list.
void song_of_two_patterns() {
    // Relies on the fixture's song already having pattern 0; New_pattern() supplies patterns[1]. A
    // failed ASSERT here ends only this helper, not the test that called it.
    ASSERT_TRUE(New_pattern());
    (*patterns[0])[3][2].note = 40;
    (*patterns[1])[9][8].note = 50;
    // Length, orders and notes are set apart from an empty song, so that an import which clears
    // the song before refusing the file shows up in SongState.
    PLength = 3;
    PatternList[0] = 1;
    PatternList[2] = 1;
}

class ModuleImport : public Dialogs {};

TEST_F(ModuleImport, EntriesBecomeCells) {
    // Four file bytes, then the cell they must become. The expected volumes fit v / 2 + 32 with a
    // cap of 64, and 0 kept as 0: 32 gives 48, written as the nibbles 3 and 0 (0x30); 1 gives 32;
    // 255 gives 159, cut to 64. A dropped effect loses its parameters too.
    struct Case {
        uint8_t b[4];
        int note, ins, effect, p1, p2;
    } cases[] = {
        {{0x11, 0xAC, 0x1C, 0x20}, 37, 17, 0xC, 3, 0}, // 428 = C-3, volume 32 -> 48
        {{0x03, 0x58, 0x10, 0x00}, 25, 1, 0, 0, 0},    // 856 = C-2
        {{0x00, 0x71, 0x20, 0x00}, 60, 2, 0, 0, 0},    // 113 = B-4
        {{0x03, 0x52, 0x10, 0x00}, 0, 1, 0, 0, 0},     // 850: finetuned, no note
        {{0x0F, 0xFF, 0x00, 0x00}, 0, 0, 0, 0, 0},     // period outside the table
        {{0x00, 0x00, 0x0C, 0x00}, 0, 0, 0xC, 0, 0},   // volume 0 stays 0
        {{0x00, 0x00, 0x0C, 0x40}, 0, 0, 0xC, 4, 0},   // volume 64 stays 64
        {{0x00, 0x00, 0x0C, 0x01}, 0, 0, 0xC, 2, 0},   // volume 1 -> 32
        {{0x00, 0x00, 0x0C, 0xFF}, 0, 0, 0xC, 4, 0},   // above 64 after halving -> 64
        {{0x00, 0x00, 0x0F, 0x06}, 0, 0, 0xF, 0, 6},   // speed survives alone
        {{0x00, 0x00, 0x00, 0x00}, 0, 0, 0, 0, 0},     // empty
        {{0x10, 0xD6, 0xF7, 0x45}, 49, 31, 0, 0, 0},   // 214 = C-4, sample 31; tremolo dropped
        {{0x00, 0x00, 0x08, 0x12}, 0, 0, 0, 0, 0},     // 8 dropped
        {{0x00, 0x00, 0x09, 0x12}, 0, 0, 0, 0, 0},     // 9 dropped
        {{0x00, 0x00, 0x0E, 0x12}, 0, 0, 0, 0, 0},     // E dropped
        {{0x00, 0x00, 0x03, 0x9A}, 0, 0, 3, 9, 0xA},   // kept as they are
        {{0x00, 0x00, 0x0A, 0x0F}, 0, 0, 0xA, 0, 0xF},
        {{0x00, 0x00, 0x0B, 0x02}, 0, 0, 0xB, 0, 2},
        {{0x00, 0x00, 0x0D, 0x10}, 0, 0, 0xD, 1, 0},
        {{0x20, 0x00, 0x00, 0x00}, 0, 0, 0, 0, 0}, // sample 32 and up: no instrument
        {{0xF3, 0x58, 0xF0, 0x00}, 25, 0, 0, 0, 0},
    };
    // Each case gets its own row of channel 1, so the table must not grow past the 64 rows of this
    // single pattern.
    Module m("M.K.", 4, 1, {0});
    int row = 0;
    for (const Case &c : cases) m.entry(0, row++, 1, c.b[0], c.b[1], c.b[2], c.b[3]);
    ASSERT_EQ(m.import().status, ModuleImportStatus::ok);
    row = 0;
    for (const Case &c : cases) {
        // The trace takes `row` before the increment in the next statement, so a failure names the
        // index of its case.
        SCOPED_TRACE(row);
        expect_cell((*patterns[0])[row++][1], c.note, c.ins, c.effect, c.p1, c.p2);
    }
}

TEST_F(ModuleImport, TagsGiveTheChannelCountAndChannelsGoToTheirVoices) {
    struct Case {
        const char *tag;
        int channels;
    } cases[] = {{"M.K.", 4}, {"FLT4", 4}, {"6CHN", 6}, {"8CHN", 8}, {"FLT8", 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        // Starts each tag from a fresh song; otherwise cells left by the previous tag could pass
        // for imported ones.
        reset();
        Module m(c.tag, c.channels, 2, {1, 0});
        // Every entry of both patterns is a note: the voice, the row and the pattern tell
        // apart which entry landed where.
        for (int p = 0; p < 2; ++p)
            for (int row = 0; row < 64; ++row)
                for (int ch = 0; ch < c.channels; ++ch) m.note(p, row, ch, 856, 1 + ch + 8 * p);
        // The very last entry of the image gets a note and sample used nowhere else, so an import
        // that stops short or shifts the rows is noticed.
        m.note(1, 63, c.channels - 1, 113, 30);
        ASSERT_EQ(m.import().status, ModuleImportStatus::ok);
        EXPECT_EQ(PattCount, 2);
        EXPECT_EQ(PLength, 2);
        for (int p = 0; p < 2; ++p)
            for (int row = 0; row < 64; ++row)
                for (int ch = 0; ch < 9; ++ch) {
                    const data_type &cell = (*patterns[p])[row][ch];
                    // The song has nine voices, more than any of these modules has channels; the
                    // voices left over must come out empty.
                    if (ch >= c.channels) {
                        expect_cell(cell, 0, 0, 0, 0, 0);
                    } else if (p == 1 && row == 63 && ch == c.channels - 1) {
                        expect_cell(cell, 60, 30, 0, 0, 0);
                    } else {
                        EXPECT_EQ(cell.note, 25);
                        EXPECT_EQ(cell.ins, 1 + ch + 8 * p);
                    }
                }
    }
}

TEST_F(ModuleImport, OrderListDecidesThePatternCount) {
    // The highest order within the song length is 5, so patterns 0 to 5 are needed: six, although
    // the list has three entries.
    Module m("M.K.", 4, 6, {0, 5, 2});
    m.bytes[952 + 3] = 200; // past the song length: taken as it is, not counted
    m.note(5, 0, 0, 428, 5);
    // Set before the import to show that the restart position is not taken from the module.
    PRestart = 1;
    ASSERT_EQ(m.import().status, ModuleImportStatus::ok);
    EXPECT_EQ(PattCount, 6);
    EXPECT_EQ(PLength, 3);
    EXPECT_EQ(PatternList[1], 5);
    EXPECT_EQ(PatternList[2], 2);
    EXPECT_EQ(PatternList[3], 200);
    EXPECT_EQ(PRestart, 1);
    // Patterns 1, 3 and 4 are not named by the order list but must exist as well, since the
    // numbers up to the highest are filled without gaps.
    for (int n = 0; n < 6; ++n) EXPECT_NE(patterns[n], nullptr);
    EXPECT_EQ(patterns[6], nullptr);
    EXPECT_EQ((*patterns[5])[0][0].note, 37);
    // The module's own pattern count is what the order list names, the rest of the file is
    // not read: a module with more pattern data than that imports the same.
    Module longer("M.K.", 4, 9, {0, 5, 2});
    // Imported over the song just loaded, with 9 patterns of data in the image against the 6 that
    // the orders ask for.
    longer.note(5, 0, 0, 428, 5);
    ASSERT_EQ(longer.import().status, ModuleImportStatus::ok);
    EXPECT_EQ(PattCount, 6);
}

TEST_F(ModuleImport, RefusedModulesLeaveTheSongAsItWas) {
    song_of_two_patterns();
    const SongState before = SongState::now();
    auto module = [](const char *tag, std::vector<uint8_t> order) {
        Module m(tag, 4, 1, order);
        return m.bytes;
    };
    // Takes the bytes by value and shortens that copy, which lets a case end a file at an exact
    // byte.
    auto cut = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size);
        return bytes;
    };
    // The cases also fix the order of the checks. An unknown tag is reported before a bad length,
    // and pattern 64 is reported as such although the file is too short to hold it. The cut sizes
    // sit one byte under a limit: 1083 against the 1084-byte header, and 1084 + 1023 against one
    // full 4-channel pattern.
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        ModuleImportStatus status;
        const char *message;
    } cases[] = {
        {"empty file", {}, ModuleImportStatus::io_error, "I/O Error! - press a key."},
        {"ends inside the tag", cut(module("M.K.", {0}), 1083), ModuleImportStatus::io_error,
         "I/O Error! - press a key."},
        {"lower-case tag", module("m.k.", {0}), ModuleImportStatus::bad_format,
         "Bad file format! (m.k.) - press a key."},
        {"15-sample module", module("\0\1\2\3", {0}), ModuleImportStatus::bad_format,
         "Bad file format! (\0\1\2\3) - press a key."},
        {"ends inside the pattern data", cut(module("FLT4", {0}), 1084 + 1024 - 1),
         ModuleImportStatus::io_error, "I/O Error! - press a key."},
        {"names a pattern it does not hold", module("M.K.", {0, 1}), ModuleImportStatus::io_error,
         "I/O Error! - press a key."},
        {"song length 0", module("M.K.", {}), ModuleImportStatus::bad_length,
         "Module song length 0 is not in 1..128! - press a key."},
        {"pattern 64 in the order list", module("M.K.", {0, 64}), ModuleImportStatus::bad_pattern,
         "Module order list names pattern 64, above 63! - press a key."},
        {"pattern 200 in an 8-channel module", module("8CHN", {200, 3}),
         ModuleImportStatus::bad_pattern,
         "Module order list names pattern 200, above 63! - press a key."},
        {"an unknown tag before a bad length", module("ABCD", {}), ModuleImportStatus::bad_format,
         "Bad file format! (ABCD) - press a key."},
    };
    // The 15-sample module's tag holds NUL characters: its message shows them as read.
    cases[3].message = nullptr;
    // The length 38 is given because a string built from the plain literal would end at the first
    // NUL, after 18 characters.
    EXPECT_EQ(
        module_import_message(import_module_image(cases[3].bytes.data(), cases[3].bytes.size())),
        std::string("Bad file format! (\0\1\2\3) - press a key.", 38));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ModuleImportResult r = import_module_image(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(r.status, c.status);
        if (c.message != nullptr) {
            EXPECT_EQ(module_import_message(r), c.message);
        }
        // Compared after each case, so damage to the song is traced to the file that caused it.
        EXPECT_TRUE(SongState::now() == before);
    }
    // Lengths 129 and 255 are poked in directly: the first value above the range and the largest a
    // byte can hold.
    Module too_long("M.K.", 4, 1, {0});
    too_long.bytes[950] = 129;
    EXPECT_EQ(module_import_message(too_long.import()),
              "Module song length 129 is not in 1..128! - press a key.");
    too_long.bytes[950] = 255;
    EXPECT_EQ(module_import_message(too_long.import()),
              "Module song length 255 is not in 1..128! - press a key.");
    EXPECT_TRUE(SongState::now() == before);
}

// Fills the heap with pattern-sized blocks and gives `free_blocks` of them back.
class ShortHeap : public ModuleImport {
  protected:
    // Allocates until the heap refuses, so what remains is too small for a pattern; then exactly
    // `free_blocks` patterns fit. The count must not exceed the blocks gathered. Build the song
    // first, as nothing can be allocated for it afterwards.
    void fill_leaving(int free_blocks) {
        for (void *b; (b = heap_alloc(sizeof(pattern))) != nullptr;) filler.push_back(b);
        for (int n = 0; n < free_blocks; ++n) {
            heap_free(filler.back(), sizeof(pattern));
            filler.pop_back();
        }
    }
    // The filler goes back before the base class cleans up, so that its teardown does not meet a
    // full heap.
    void TearDown() override {
        for (void *b : filler) heap_free(b, sizeof(pattern));
        ModuleImport::TearDown();
    }
    // The blocks this fixture still owns. Whoever frees one must also remove it here, or TearDown
    // would free it a second time.
    std::vector<void *> filler;
};

TEST_F(ShortHeap, TheSongsOwnBlocksMakeRoomOrTheSongStays) {
    song_of_two_patterns(); // holds 2 blocks
    // Needs four blocks. The note sits in the last pattern, the one that would be lost if memory
    // ran out on the way.
    Module m("M.K.", 4, 4, {0, 1, 2, 3});
    m.note(3, 1, 1, 856, 9);
    // 1 free block and the song's 2 are not enough for 4: nothing changes.
    fill_leaving(1);
    const SongState before = SongState::now();
    ModuleImportResult r = m.import();
    EXPECT_EQ(r.status, ModuleImportStatus::out_of_memory);
    EXPECT_EQ(module_import_message(r), "Out of Memory! - press any key.");
    EXPECT_TRUE(SongState::now() == before);
    // With 2 free blocks the song's 2 make up the rest.
    heap_free(filler.back(), sizeof(pattern));
    filler.pop_back();
    ASSERT_EQ(m.import().status, ModuleImportStatus::ok);
    EXPECT_EQ(PattCount, 4);
    EXPECT_EQ((*patterns[3])[1][1].note, 25);
    // Two free blocks plus the song's two are now all in use by the four new patterns, so no
    // further one fits.
    EXPECT_EQ(heap_alloc(sizeof(pattern)), nullptr);
}

class LoadAmiga : public InTempDir {
  protected:
    // The base SetUp comes first because it provides `base`, from which the directories are built.
    void SetUp() override {
        InTempDir::SetUp();
        workdir = base;
        directory("mods");
        moddir = base + "/mods";
        savename.clear();
    }
    void write(const std::string &name, const std::vector<uint8_t> &bytes) {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the requester looks for it.
        std::ofstream(base + "/mods/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // The mask as offered, then the file's name typed into the requester.
    void choose(const std::string &name) {
        // Only queues input; call it before Load_amiga(), after the answer to the unsaved-changes
        // question, since keys are consumed in the order given.
        keys("enter");
        type(name);
        keys("enter");
    }
    // Initialized when the fixture is constructed, ahead of SetUp, so it gets the three settings
    // as they were before the test changed them.
    Keep<std::string, std::string, std::string> keep{workdir, moddir, savename};
};

TEST_F(LoadAmiga, ImportsTheChosenModuleAndSetsTheEditorUp) {
    Module m("8CHN", 8, 2, {1, 0, 1});
    // The same bytes as the first case of EntriesBecomeCells, here in the last of 8 channels: C-3,
    // sample 17, volume 48.
    m.entry(0, 0, 7, 0x11, 0xAC, 0x1C, 0x20);
    m.note(1, 2, 0, 214, 3);
    m.bytes.resize(m.bytes.size() + 5000, 0x55); // sample data follows the patterns
    write("Groove.mod", m.bytes);
    song_of_two_patterns();
    Current_pattern = 1;
    load_work_pattern();
    Current_line = 9;
    Current_BPM = 180;
    Current_speed = 3;
    Current_ins = 7;
    channel_active[4] = false;
    PRestart = 2;
    Ins_names[1].set("kept");

    keys("y"); // the song has unsaved changes: go on
    choose("groove");
    Load_amiga();
    EXPECT_TRUE(keys_used());
    EXPECT_EQ(PattCount, 2);
    EXPECT_EQ(PLength, 3);
    EXPECT_EQ(PatternList[0], 1);
    // Checks the working copy being edited, not just the store: it held pattern 1 before and must
    // now hold the imported pattern 0.
    expect_cell(work_pattern[0][7], 37, 17, 0xC, 3, 0);
    EXPECT_EQ((*patterns[1])[2][0].note, 49);
    EXPECT_EQ(Current_pattern, 0);
    EXPECT_EQ(Current_line, 0);
    EXPECT_EQ(Current_BPM, 125);
    EXPECT_EQ(Current_speed, 6);
    EXPECT_EQ(Current_ins, 1);
    for (bool on : channel_active) EXPECT_TRUE(on);
    EXPECT_EQ(PRestart, 2);
    EXPECT_EQ(Ins_names[1].str(), "kept");
    // The name follows the file on disk, capital G included, not the "groove" that was typed.
    EXPECT_EQ(savename, "Groove.VM2");
    EXPECT_EQ(moddir, base + "/mods");
    EXPECT_EQ(dos_getcwd(), base);
    // The pattern view shows the imported pattern 0.
    bool shown = false;
    // C-3 is note 37. The old song's notes 40 and 50 have other names, so a match comes from the
    // imported pattern.
    for (int y = 1; y <= 30; ++y) shown = shown || row(y).find("C-3") != std::string::npos;
    EXPECT_TRUE(shown);
}

TEST_F(LoadAmiga, ABadModuleIsReportedAndTheSongStays) {
    Module m("m.k.", 4, 1, {0});
    write("lower.mod", m.bytes);
    song_of_two_patterns();
    savename = "mine.vm2";
    const SongState before = SongState::now();
    keys("y");
    choose("lower");
    // Takes a picture of the screen while the message waits for a key, then answers it with space.
    keys("@snap space");
    Load_amiga();
    EXPECT_TRUE(keys_used());
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(snapshots[0][3].substr(0, 38), "Bad file format! (m.k.) - press a key.");
    EXPECT_EQ(attr_snapshots[0][3][0], 0x0F);
    // Snapshot rows count from 0 and row() from 1, so this is the same screen row as index 3
    // above, now with the message gone.
    EXPECT_EQ(row(4).substr(0, 38).find("Bad file"), std::string::npos);
    EXPECT_TRUE(SongState::now() == before);
    EXPECT_EQ(savename, "mine.vm2");
    EXPECT_EQ(dos_getcwd(), base);
}

TEST_F(LoadAmiga, EscInTheRequesterChangesNothing) {
    song_of_two_patterns();
    const SongState before = SongState::now();
    // Yes to the unsaved-changes question, enter for the offered mask, then esc in the file list.
    keys("y enter esc");
    Load_amiga();
    EXPECT_TRUE(keys_used());
    EXPECT_TRUE(SongState::now() == before);
    // The requester may work in the module directory, but leaving it with esc must still end in
    // the directory the test started from.
    EXPECT_EQ(dos_getcwd(), base);
}
} // namespace
