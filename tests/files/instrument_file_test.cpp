// Instrument files: cutting a list out of the shared table, putting it into the free end of
// another, the older layout, and damaged files.
#include "files/instrument_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "editor/main_program.h"
#include "files/config_file.h"
#include "platform/dos.h"
#include "tests/support/dialogs_support.h"
#include "tests/support/keep.h"
#include "tests/support/keyed_editor.h"

using namespace vemo;

namespace {
using InstrumentFile = KeyedEditor;

void set(int p, uint8_t value, uint8_t command) {
    arpeggio[p] = value;
    acommands[p] = command;
}

std::vector<uint8_t> save_with_start(uint8_t s) {
    work_instrument[11] = s;
    work_instrument[12] = 3;
    return instrument_file_image();
}

void load(const std::vector<uint8_t> &image) {
    ASSERT_TRUE(load_instrument_image(image.data(), image.size()));
}

TEST_F(InstrumentFile, WithoutListTheFileIs31BytesAndLoadsWithoutTouchingTheTable) {
    std::memcpy(work_instrument, i1, inssize);
    work_name.set("Organ           ");
    std::vector<uint8_t> image = save_with_start(0);
    ASSERT_EQ(image.size(), 31u);
    EXPECT_EQ(image[11], 0);
    EXPECT_EQ(image[15], 16); // the length byte, then 15 characters
    EXPECT_EQ(image[16], 'O');
    set(7, 1, 2);
    work_name.set("");
    load(image);
    EXPECT_EQ(work_name.str(), "Organ           ");
    EXPECT_EQ(arpeggio[7], 1);
    EXPECT_EQ(arpeggio[8], 0);
}

TEST_F(InstrumentFile, OldLayoutAndShortFiles) {
    std::vector<uint8_t> image(28, 0);
    for (int i = 0; i < 11; ++i) image[i] = static_cast<uint8_t>(i + 1);
    image[11] = 3;
    image[12] = 'A';
    image[13] = 'B';
    image[14] = 'C';
    std::memset(work_instrument, 0x55, inssize);
    load(image);
    EXPECT_EQ(work_instrument[10], 11);
    for (int i = 11; i < 15; ++i) EXPECT_EQ(work_instrument[i], 0);
    EXPECT_EQ(work_name.str(), "ABC");
    // Below 27 bytes a file holds no instrument: it is refused and the instrument, its list
    // start included, stays as it was.
    std::memset(work_instrument, 0x55, inssize);
    EXPECT_FALSE(load_instrument_image(std::vector<uint8_t>(26, 9).data(), 26));
    EXPECT_EQ(work_instrument[0], 0x55);
    EXPECT_EQ(work_instrument[11], 0x55);
}

TEST_F(InstrumentFile, ListIsStoredFromOneAndLandsBehindTheLastUsedPosition) {
    set(40, 12, 0);
    set(41, 7, 0);
    set(42, 0, 0xFF);
    std::vector<uint8_t> image = save_with_start(40);
    ASSERT_EQ(image.size(), 38u);
    EXPECT_EQ(image[11], 1);
    EXPECT_EQ(image[31], 3);
    EXPECT_EQ(image[32], 12);
    EXPECT_EQ(image[37], 0xFF);
    EXPECT_EQ(work_instrument[11], 40); // saving leaves the working record alone
    clear_arp();
    set(99, 1, 1);
    load(image);
    EXPECT_EQ(work_instrument[11], 100);
    EXPECT_EQ(arpeggio[100], 12);
    EXPECT_EQ(arpeggio[101], 7);
    EXPECT_EQ(acommands[102], 0xFF);
    EXPECT_EQ(acommands[103], 0);
}

TEST_F(InstrumentFile, JumpTargetsAreRelativeInTheFileAndAbsoluteAfterLoading) {
    // 10..13, 13 jumps back to 10.
    for (int p = 10; p < 13; ++p) set(p, static_cast<uint8_t>(p), 0);
    set(13, 10, 0xFE);
    std::vector<uint8_t> image = save_with_start(10);
    EXPECT_EQ(image[31], 4);
    EXPECT_EQ(image[32 + 3], 1);
    EXPECT_EQ(arpeggio[13], 10); // the live table is as it was
    clear_arp();
    set(59, 1, 0);
    load(image);
    EXPECT_EQ(work_instrument[11], 60);
    EXPECT_EQ(arpeggio[63], 60);
    EXPECT_EQ(acommands[63], 0xFE);
}

TEST_F(InstrumentFile, ABlockMayBeginBeforeTheStart) {
    // The list starts at 5; 6 jumps back to 3; 3 and 4 lead on to 5 again.
    set(3, 1, 0);
    set(4, 2, 0);
    set(5, 3, 0);
    set(6, 3, 0xFE);
    std::vector<uint8_t> image = save_with_start(5);
    EXPECT_EQ(image[11], 3);
    EXPECT_EQ(image[31], 4);
    EXPECT_EQ(image[32 + 3], 1); // the jump to 3 counts from the block's first position
    clear_arp();
    set(20, 9, 0);
    load(image);
    EXPECT_EQ(work_instrument[11], 23);
    EXPECT_EQ(arpeggio[24], 21);
    EXPECT_EQ(arpeggio[21], 1);
}

TEST_F(InstrumentFile, ALongListIsCutToTheFreeSpace) {
    for (int p = 1; p <= 20; ++p) set(p, static_cast<uint8_t>(p), 0);
    set(20, 20, 0xFF);
    std::vector<uint8_t> image = save_with_start(1);
    EXPECT_EQ(image[31], 20);
    clear_arp();
    set(244, 1, 0); // 11 empty behind it, one kept free: 10 positions
    load(image);
    EXPECT_EQ(work_instrument[11], 245);
    EXPECT_EQ(arpeggio[254], 10);
    EXPECT_EQ(arpeggio[255], 0);
    EXPECT_EQ(acommands[255], 0);
    // A full table leaves no room: the instrument comes without a list.
    for (int p = 1; p <= 255; ++p) set(p, 1, 0);
    load(image);
    EXPECT_EQ(work_instrument[11], 0);
}

TEST_F(InstrumentFile, ListsRunningOffTheTableOrIntoAnEmptyStart) {
    // No end command up to 255: the block ends there.
    for (int p = 250; p <= 255; ++p) set(p, 1, 0);
    std::vector<uint8_t> image = save_with_start(250);
    EXPECT_EQ(image[31], 6);
    // A jump to position 0 ends the list before it.
    clear_arp();
    set(30, 0, 0xFE);
    image = save_with_start(30);
    EXPECT_EQ(image[31], 1);
}

TEST_F(InstrumentFile, DamagedFilesLeaveAValidState) {
    set(10, 1, 0);
    set(11, 0, 0xFF);
    std::vector<uint8_t> image = save_with_start(10);
    image.pop_back(); // shorter than its lsize promises
    uint8_t before[256];
    std::memcpy(before, arpeggio, 256);
    // The instrument keeps its record, name and list.
    work_instrument[11] = 10;
    work_instrument[0] = 0x21;
    work_name.set("Keep me");
    EXPECT_FALSE(load_instrument_image(image.data(), image.size()));
    EXPECT_EQ(work_instrument[11], 10);
    EXPECT_EQ(work_instrument[0], 0x21);
    EXPECT_EQ(work_name.str(), "Keep me");
    EXPECT_EQ(0, std::memcmp(before, arpeggio, 256));
    // Random files of every size up to the largest: nothing outside the data is read (the
    // image is exactly as long as it says), names stay within 16 characters.
    std::mt19937 random(7);
    for (size_t size = 0; size < 560; ++size) {
        clear_arp();
        for (int p = 1; p < static_cast<int>(size % 200); ++p) set(p, 1, 0);
        std::vector<uint8_t> data(size);
        for (uint8_t &b : data) b = static_cast<uint8_t>(random());
        load_instrument_image(data.data(), data.size());
        EXPECT_LE(work_name.length, 16);
    }
}

TEST_F(InstrumentFile, SaveInsWritesTheTypedNameAndEscWritesNothing) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("vemo_ins_" + std::to_string(getpid()));
    fs::create_directories(dir);
    {
        Keep<std::string, std::string> keep{workdir, insdir};
        workdir = dir.string();
        insdir = dir.string();
        work_name.set("Bell            ");
        work_instrument[11] = 0;
        queue_text("bell.ins");
        queue_keys("enter");
        SaveIns();
        EXPECT_EQ(fs::file_size(dir / "bell.ins"), 31u);
        EXPECT_FALSE(fs::exists(dir / "bell.ins.part"));
        queue_text("x.ins");
        queue_keys("esc");
        SaveIns();
        queue_keys("enter");
        SaveIns();
        EXPECT_FALSE(fs::exists(dir / "x.ins"));
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    dos_chdir(workdir);
    fs::remove_all(dir);
}
// Whatever ends the name entry, nothing typed stays on the message line (row 23, the field
// from column 3 for 41 cells).
using SavePrompt = InTempDir;

TEST_F(SavePrompt, ThePromptIsClearedWhateverEndsIt) {
    Keep<std::string, std::string> keep{workdir, insdir};
    workdir = base;
    insdir = base;
    work_instrument[11] = 0;
    const struct {
        const char *text, *key;
    } cases[] = {
        {"x.ins", "esc"},
        {"a-name-longer-than-23-chars.ins", "enter"},
        {"", "enter"},
        {"typed then left", "esc"},
    };
    for (const auto &c : cases) {
        type(c.text);
        keys(c.key);
        SaveIns();
        EXPECT_TRUE(keys_used());
        EXPECT_EQ(row(23).substr(2, 41), std::string(41, ' ')) << c.text << " " << c.key;
    }
    EXPECT_TRUE(std::filesystem::exists(base + "/a-name-longer-than-23-chars.ins"));
    EXPECT_FALSE(std::filesystem::exists(base + "/x.ins"));
}
} // namespace

// An empty position is an ordinary step ("play the played note") in the middle of a list: the
// saved list runs on to its end command. Only an empty position with nothing used behind it
// ends a list without one.
TEST_F(InstrumentFile, EmptyStepInsideAListIsSavedWithItsTail) {
    struct Case {
        const char *what;
        std::vector<std::array<int, 3>> steps; // position, value, command
        int start, lsize;
    };
    const Case cases[] = {
        {"12, 0/0, 7, end", {{20, 12, 0}, {21, 0, 0}, {22, 7, 0}, {23, 0, 0xFF}}, 20, 4},
        {"two empty steps",
         {{20, 12, 0}, {21, 0, 0}, {22, 0, 0}, {23, 5, 0}, {24, 0, 0xFF}},
         20,
         5},
        {"no end command, nothing behind", {{20, 12, 0}, {21, 7, 0}}, 20, 3},
        {"jump back over an empty step", {{20, 12, 0}, {21, 0, 0}, {22, 20, 0xFE}}, 20, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear_arp();
        for (const auto &s : c.steps) set(s[0], s[1], s[2]);
        std::vector<uint8_t> image = save_with_start(c.start);
        ASSERT_GE(image.size(), 32u);
        EXPECT_EQ(image[31], c.lsize);
        // Loaded into an empty table the list is back whole.
        uint8_t arp[256], cmd[256];
        std::memcpy(arp, arpeggio, 256);
        std::memcpy(cmd, acommands, 256);
        clear_arp();
        load(image);
        for (const auto &s : c.steps) {
            int p = work_instrument[11] + (s[0] - c.start);
            EXPECT_EQ(acommands[p], cmd[s[0]]) << s[0];
            if (cmd[s[0]] != 0xFE) {
                EXPECT_EQ(arpeggio[p], arp[s[0]]) << s[0];
            }
        }
    }
}
