// The main key tables: cursor rules, pattern and order changes, modes and the header keys.
#include <cstring>

#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "editor/screen_cells.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "tests/support/editor_fixture.h"

using namespace vemo;

namespace {
// The play keys play until a key is pressed: Escape waits in the key buffer for them.
void queue_stop_key() {
    keyboard_push_key(0x01, false, true);
    keyboard_push_key(0x01, false, false);
}

using KeyTables = Editor;

struct Cursor {
    uint16_t chan;
    uint8_t mode;
    uint16_t pos;
};

Cursor cursor_now() {
    return {Current_Chan, Current_mode, Current_pos};
}

void set_cursor(Cursor c) {
    Current_Chan = c.chan;
    Current_mode = c.mode;
    Current_pos = c.pos;
}

constexpr uint16_t kOffset[6] = {0, 3, 4, 5, 6, 7};

TEST_F(KeyTables, RightAndLeftVisitEveryColumnAndWrap) {
    // Right from channel 0's note column visits all 54 columns in order and comes back.
    for (int step = 0; step < 54; ++step) {
        Cursor c = cursor_now();
        EXPECT_EQ(c.chan, step / 6);
        EXPECT_EQ(c.mode, step % 6);
        EXPECT_EQ(c.pos, 9 * (step / 6) + kOffset[step % 6]);
        extended(0x4D);
    }
    EXPECT_EQ(Current_Chan, 0);
    EXPECT_EQ(Current_pos, 0);
    EXPECT_EQ(Current_mode, 0);
    // Left goes the same way back: first to the last column of channel 8.
    for (int step = 53; step >= 0; --step) {
        extended(0x4B);
        Cursor c = cursor_now();
        EXPECT_EQ(c.chan, step / 6) << step;
        EXPECT_EQ(c.mode, step % 6) << step;
        EXPECT_EQ(c.pos, 9 * (step / 6) + kOffset[step % 6]) << step;
    }
    EXPECT_EQ(cursor(), std::make_pair(8, 19));
}

TEST_F(KeyTables, TabAndShiftTabKeepTheColumnAndWrap) {
    struct Case {
        Cursor from;
        char key; // '\t' Tab, 's' Shift-Tab
        Cursor to;
    } cases[] = {
        {{0, 0, 0}, '\t', {1, 0, 9}},   {{8, 0, 72}, '\t', {0, 0, 0}},
        {{8, 4, 78}, '\t', {0, 4, 6}},  {{0, 3, 5}, 's', {8, 3, 77}},
        {{0, 0, 0}, 's', {8, 0, 72}},   {{5, 2, 49}, 's', {4, 2, 40}},
        {{7, 5, 70}, '\t', {8, 5, 79}},
    };
    for (const Case &c : cases) {
        set_cursor(c.from);
        if (c.key == '\t')
            character('\t');
        else
            extended(0x0F);
        Cursor t = cursor_now();
        EXPECT_EQ(t.chan, c.to.chan) << c.from.pos << c.key;
        EXPECT_EQ(t.mode, c.to.mode) << c.from.pos << c.key;
        EXPECT_EQ(t.pos, c.to.pos) << c.from.pos << c.key;
        EXPECT_EQ(cursor(), std::make_pair(t.pos + 8, 19));
    }
}

TEST_F(KeyTables, FunctionKeysJumpToRows) {
    const struct {
        uint8_t key;
        uint16_t line;
    } cases[] = {{0x3F, 0}, {0x40, 16}, {0x41, 32}, {0x42, 48}, {0x43, 63}};
    for (auto c : cases) {
        Current_line = 5;
        extended(c.key);
        EXPECT_EQ(Current_line, c.line);
        EXPECT_EQ(row(19).substr(2, 3), right_aligned(c.line, 3));
    }
}

TEST_F(KeyTables, PageDownAllocatesAndPageUpFreesAnEmptyLastPattern) {
    work_pattern[5][5].note = 30;
    Current_line = 5;
    int64_t free_at_start = heap_memavail();
    extended(0x51); // PgDn: a new pattern 1
    EXPECT_EQ(PattCount, 2);
    EXPECT_EQ(Current_pattern, 1);
    EXPECT_EQ(work_pattern[5][5].note, 0);
    EXPECT_EQ((*patterns[0])[5][5].note, 30); // pattern 0 was stored first
    EXPECT_EQ(Current_line, 5);
    EXPECT_EQ(row(7).substr(3, 2), "01");
    EXPECT_LT(heap_memavail(), free_at_start);
    extended(0x49); // PgUp from the empty last pattern gives it up
    EXPECT_EQ(PattCount, 1);
    EXPECT_EQ(patterns[1], nullptr);
    EXPECT_EQ(Current_pattern, 0);
    EXPECT_EQ(work_pattern[5][5].note, 30);
    EXPECT_EQ(heap_memavail(), free_at_start);
    EXPECT_EQ(row(5).substr(17, 7), right_aligned(free_at_start, 7));
    // A last pattern with something in it stays.
    extended(0x51);
    work_pattern[63][8].p2 = 1;
    extended(0x49);
    EXPECT_EQ(PattCount, 2);
    EXPECT_EQ((*patterns[1])[63][8].p2, 1);
    // PgUp on pattern 0 does nothing.
    extended(0x49);
    EXPECT_EQ(Current_pattern, 0);
    EXPECT_EQ(PattCount, 2);
}

TEST_F(KeyTables, PageDownStopsAtPattern63) {
    for (int i = 0; i < 70; ++i) extended(0x51);
    EXPECT_EQ(Current_pattern, 63);
    EXPECT_EQ(PattCount, 64);
    EXPECT_EQ(row(7).substr(3, 2), "63");
}

TEST_F(KeyTables, OrderChangeLoadsTheOrdersPattern) {
    extended(0x51);
    extended(0x51); // patterns 0..2
    work_pattern[0][0].note = 3;
    PatternList[0] = 2;
    PatternList[1] = 1;
    PatternList[2] = 40; // not allocated
    PLength = 2;
    extended(0x76); // Ctrl-PgDn to order 1: pattern 1
    EXPECT_EQ(Order, 1);
    EXPECT_EQ(Current_pattern, 1);
    EXPECT_EQ((*patterns[2])[0][0].note, 3);
    EXPECT_EQ(row(1).substr(17, 7), "  1:  1");
    extended(0x76); // order 2 names an unallocated pattern
    EXPECT_EQ(Order, 1);
    PatternList[2] = 0;
    extended(0x76); // Order = PLength - 1 still steps once, to PLength
    EXPECT_EQ(Order, 2);
    EXPECT_EQ(Current_pattern, 0);
    extended(0x76);
    EXPECT_EQ(Order, 2);
    extended(0x84); // Ctrl-PgUp
    extended(0x84);
    EXPECT_EQ(Order, 0);
    EXPECT_EQ(Current_pattern, 2);
    EXPECT_EQ(work_pattern[0][0].note, 3);
    extended(0x84);
    EXPECT_EQ(Order, 0);
}

TEST_F(KeyTables, OrderNeverStepsPastTheList) {
    PLength = 255;
    Order = 127;
    extended(0x76);
    EXPECT_EQ(Order, 127);
}

TEST_F(KeyTables, JamModeDisablesTheEditingKeys) {
    work_pattern[0][0] = {20, 1, 0, 0, 0};
    work_pattern[1][0] = {21, 1, 0, 0, 0};
    character(' ');
    EXPECT_FALSE(edit);
    EXPECT_EQ(vga_overscan(), 0);
    const uint8_t keys[] = {0x3C, 0x3D, 0x3E, 0x57, 0x61, 0x58, 0x62, 0x59,
                            0x63, 0x5A, 0x5B, 0x64, 0x65, 0x6E, 0x6F};
    for (uint8_t k : keys) extended(k);
    EXPECT_EQ(work_pattern[0][0].note, 20);
    EXPECT_EQ(work_pattern[1][0].note, 21);
    EXPECT_EQ(Current_line, 0);
    character(' ');
    EXPECT_TRUE(edit);
    EXPECT_EQ(vga_overscan(), 1);
    extended(0x64);
    EXPECT_EQ(work_pattern[0][0].note, 21);
}

TEST_F(KeyTables, OctaveAndInstrumentKeys) {
    for (int i = 0; i < 10; ++i) extended(0x54); // Shift-F1
    EXPECT_EQ(keyboard_shift, 84);
    EXPECT_EQ(row(6).substr(59, 10), "Oktave:  7");
    for (int i = 0; i < 10; ++i) extended(0x68); // Alt-F1
    EXPECT_EQ(keyboard_shift, 0);
    EXPECT_EQ(row(6).substr(59, 10), "Oktave:  0");
    character('-');
    EXPECT_EQ(Current_ins, 1);
    for (int i = 0; i < 40; ++i) character('+');
    EXPECT_EQ(Current_ins, 31);
    EXPECT_EQ(row(6).substr(12, 2), "1F");
    EXPECT_EQ(cursor(), std::make_pair(8, 19));
}

TEST_F(KeyTables, LineFeedAndMarkedRowsToggles) {
    extended(0x55);
    EXPECT_FALSE(line_feed);
    extended(0x5E); // Ctrl-F1 redraws with every fourth row marked
    EXPECT_TRUE(show_lines);
    EXPECT_EQ(attr(2, 23), 0x87); // pattern row 4
    EXPECT_EQ(attr(2, 22), 0x07);
}

TEST_F(KeyTables, MenuKeysHighlightTheirItem) {
    const struct {
        uint8_t key;
        uint16_t item;
    } cases[] = {{0x12, 4},  {0x13, 8},  {0x1F, 6},  {0x26, 2}, {0x18, 0},
                 {0x30, 13}, {0x2E, 12}, {0x1E, 11}, {0x14, 5}, {0x19, 1}};
    for (auto c : cases) {
        // Every item opens a dialog or plays: Escape closes or stops it again (the load
        // requester takes one for its mask and one for its list).
        for (int i = 0; i < 3; ++i) queue_stop_key();
        extended(c.key);
        machine_poll();
        bios_key_flush();
        EXPECT_EQ(pos, c.item);
        int x, y, l;
        calcpos(pos, x, y, l);
        EXPECT_EQ(attr(x + 1, y + 1), 0x1F) << c.key;
    }
    // Ctrl-L asks for the module mask, then opens the requester: one Escape for each.
    for (int i = 0; i < 2; ++i) queue_stop_key();
    character(12);
    machine_poll();
    bios_key_flush();
    EXPECT_EQ(pos, 3);
    queue_stop_key();
    character(16);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(attr(28, 1), 0x1F);
    EXPECT_EQ(attr(60, 1), 0x07); // the previous item went back to normal
}

TEST_F(KeyTables, SongLengthNeverBelowOne) {
    PLength = 0;
    queue_stop_key(); // the length entry is left with Escape: the value stays 0
    extended(0x12);
    EXPECT_EQ(PLength, 1);
}

TEST_F(KeyTables, HeldF11LowersTheTempoOnAnyOtherExtendedKey) {
    key_condition_table[0x57] = 1;
    extended(0x11); // Alt-W is in no table
    EXPECT_EQ(Current_BPM, 124);
    EXPECT_EQ(row(5).substr(34, 3), "124");
    Current_BPM = 50;
    extended(0x11);
    EXPECT_EQ(Current_BPM, 50);
    key_condition_table[0x57] = 0;
    Current_BPM = 100;
    extended(0x11);
    EXPECT_EQ(Current_BPM, 100);
}
} // namespace
