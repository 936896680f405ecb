// The main key tables: cursor rules, pattern and order changes, modes and the header keys.
#include <cstring>
#include <iterator>
#include <vector>

#include "editor/block_operations.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "editor/screen_cells.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "files/pattern_store.h"
#include "files/song_file.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"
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

// A pattern in which every cell tells its place: note 1 + row, instrument 1 + channel,
// effect the channel, parameter 12; the cursor on row 10 of channel 2.
void numbered_pattern() {
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 9; ++c)
            work_pattern[r][c] = {static_cast<uint8_t>(1 + r), static_cast<uint8_t>(1 + c),
                                  static_cast<uint8_t>(c), 1, 2};
    Current_line = 10;
    set_cursor({2, 0, 18});
}

// A marked block of one cell, ready to paste.
void one_cell_block() {
    copyflag = 3;
    csline = celine = cschannel = cechannel = 0;
    copy_buffer[0][0] = {90, 9, 0xA, 3, 4};
}

uint8_t note_at(int r, int c) {
    return work_pattern[r][c].note;
}

// Each editing key of the extended table, in edit mode, changes what it is for.
TEST_F(KeyTables, EveryEditingKeyActsInEditMode) {
    const struct {
        const char *name;
        uint8_t key;
        void (*prepare)();
        void (*check)();
    } cases[] = {
        {"F2", bios_key::f2, [] {},
         [] {
             EXPECT_EQ(csline, 10);
             EXPECT_EQ(cschannel, 2);
             EXPECT_EQ(copyflag, 1);
         }},
        {"F3", bios_key::f3, [] {},
         [] {
             EXPECT_EQ(celine, 10);
             EXPECT_EQ(cechannel, 2);
             EXPECT_EQ(copyflag, 2);
         }},
        {"F4", bios_key::f4, one_cell_block,
         [] {
             const data_type &c = work_pattern[10][2];
             EXPECT_EQ(c.note, 90);
             EXPECT_EQ(c.ins, 9);
             EXPECT_EQ(c.effect, 0xA);
             EXPECT_EQ(c.p1, 3);
         }},
        {"Shift-F4", bios_key::shift_f4, one_cell_block,
         [] {
             EXPECT_EQ(note_at(10, 2), 11);
             EXPECT_EQ(work_pattern[10][2].effect, 0xA);
             EXPECT_EQ(work_pattern[10][2].p2, 4);
         }},
        {"Ctrl-F4", bios_key::ctrl_f4, one_cell_block,
         [] {
             EXPECT_EQ(note_at(10, 2), 90);
             EXPECT_EQ(work_pattern[10][2].ins, 9);
             EXPECT_EQ(work_pattern[10][2].effect, 2);
         }},
        {"Shift-F5", bios_key::shift_f5, [] {},
         [] {
             EXPECT_EQ(note_at(10, 2), 0);
             EXPECT_EQ(note_at(11, 2), 11);
             EXPECT_EQ(note_at(10, 3), 11);
         }},
        {"Ctrl-F5", bios_key::ctrl_f5, [] {},
         [] {
             EXPECT_EQ(note_at(10, 2), 0);
             EXPECT_EQ(note_at(10, 3), 0);
             EXPECT_EQ(note_at(11, 3), 11);
         }},
        {"Shift-F6", bios_key::shift_f6, [] {},
         [] {
             EXPECT_EQ(note_at(10, 2), 12);
             EXPECT_EQ(note_at(10, 3), 11);
         }},
        {"Ctrl-F6", bios_key::ctrl_f6, [] {},
         [] {
             EXPECT_EQ(note_at(10, 2), 12);
             EXPECT_EQ(note_at(10, 3), 12);
         }},
        {"Shift-F7", bios_key::shift_f7, [] {},
         [] {
             EXPECT_EQ(note_at(0, 2), 2);
             EXPECT_EQ(note_at(0, 3), 1);
         }},
        {"Shift-F8", bios_key::shift_f8, [] {},
         [] {
             EXPECT_EQ(note_at(1, 2), 1);
             EXPECT_EQ(note_at(1, 3), 2);
         }},
        {"Ctrl-F7", bios_key::ctrl_f7, [] {},
         [] {
             EXPECT_EQ(note_at(0, 2), 2);
             EXPECT_EQ(note_at(0, 3), 2);
         }},
        {"Ctrl-F8", bios_key::ctrl_f8, [] {},
         [] {
             EXPECT_EQ(note_at(1, 2), 1);
             EXPECT_EQ(note_at(1, 3), 1);
         }},
        {"Alt-F7", bios_key::alt_f7, [] {},
         [] {
             EXPECT_EQ(note_at(10, 2), 12);
             EXPECT_EQ(note_at(0, 2), 1);
             EXPECT_EQ(Current_line, 11);
         }},
        {"Alt-F8", bios_key::alt_f8, [] {},
         [] {
             EXPECT_EQ(note_at(10, 2), 10);
             EXPECT_EQ(note_at(1, 2), 2);
             EXPECT_EQ(Current_line, 11);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        numbered_pattern();
        c.prepare();
        extended(c.key);
        c.check();
    }
}

// The keys of the extended table that neither edit nor open a menu item.
TEST_F(KeyTables, EveryOtherKeyOfTheTableActs) {
    Current_line = 10;
    extended(bios_key::down);
    EXPECT_EQ(Current_line, 11);
    extended(bios_key::up);
    extended(bios_key::up);
    EXPECT_EQ(Current_line, 9);

    set_cursor({2, 0, 18});
    my_play(30, 2);
    ASSERT_NE(register_bypass[0xB2] & 0x20, 0);
    extended(bios_key::f10); // releases the cursor's voice
    EXPECT_EQ(register_bypass[0xB2] & 0x20, 0);

    for (int k = 0; k < 9; ++k) {
        extended(static_cast<uint8_t>(bios_key::alt_1 + k));
        for (int c = 0; c < 9; ++c) EXPECT_EQ(channel_active[c], c > k) << "Alt-" << k + 1;
    }
    for (int k = 0; k < 9; ++k) extended(static_cast<uint8_t>(bios_key::alt_1 + k));

    extended(bios_key::alt_d);
    EXPECT_TRUE(debug);
    extended(bios_key::alt_d);
    EXPECT_FALSE(debug);

    // F1 and Alt-I open the quick help and the instrument editor, which Escape closes.
    for (uint8_t key : {bios_key::f1, bios_key::alt_i}) {
        queue_stop_key();
        extended(key);
        machine_poll();
        EXPECT_FALSE(bios_key_waiting()) << int{key};
        bios_key_flush();
        EXPECT_EQ(row(1).substr(0, 16), "Pattern [@O]rder") << int{key};
    }
    EXPECT_EQ(pos, 9); // Alt-I highlights the instrument item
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
// The voices as the song file would store them: the voice mask of a save.
std::vector<bool> saved_voices() {
    std::vector<uint8_t> image;
    EXPECT_EQ(build_song_image(image), SongSaveStatus::ok);
    unsigned mask = image[sf_voicemask] | image[sf_voicemask + 1] << 8;
    std::vector<bool> on;
    for (int c = 0; c < 9; ++c) on.push_back((mask & (0x8000u >> c)) != 0);
    return on;
}

std::vector<bool> voices_now() {
    return std::vector<bool>(std::begin(channel_active), std::end(channel_active));
}

// Shift-F10: only the cursor's voice on, then every voice back as it was; a save meanwhile
// stores the voices from before the solo.
TEST_F(KeyTables, SoloOfTheCursorsVoiceAndBack) {
    extended(bios_key::alt_2); // voice 2 off before the solo
    const std::vector<bool> before = voices_now();
    ASSERT_EQ(saved_voices(), before);
    set_cursor({4, 2, 40});
    my_play(40, 5);
    extended(bios_key::shift_f10);
    for (int c = 0; c < 9; ++c) EXPECT_EQ(channel_active[c], c == 4) << c;
    EXPECT_EQ(register_bypass[0xB5] & 0x20, 0); // a voice switched off is silenced
    EXPECT_EQ(attr(9, 7), 0x08);                // channel 1's digit grey, 5's as it was
    EXPECT_EQ(attr(45, 7), 0x07);
    EXPECT_EQ(saved_voices(), before);

    set_cursor({6, 0, 54}); // on another voice the solo moves there
    extended(bios_key::shift_f10);
    for (int c = 0; c < 9; ++c) EXPECT_EQ(channel_active[c], c == 6) << c;
    EXPECT_EQ(saved_voices(), before);

    extended(bios_key::shift_f10); // again on the soloed voice: all back
    EXPECT_EQ(voices_now(), before);
    EXPECT_EQ(saved_voices(), before);
    EXPECT_EQ(attr(18, 7), 0x08); // voice 2 still off
    EXPECT_EQ(attr(9, 7), 0x07);
}

TEST_F(KeyTables, SwitchingAVoiceEndsTheSolo) {
    set_cursor({3, 0, 27});
    extended(bios_key::shift_f10);
    extended(bios_key::alt_8); // voice 8 on as well: these are now the song's voices
    std::vector<bool> now = voices_now();
    EXPECT_TRUE(now[3] && now[7]);
    EXPECT_EQ(saved_voices(), now);
    extended(bios_key::shift_f10); // a new solo of voice 4
    for (int c = 0; c < 9; ++c) EXPECT_EQ(channel_active[c], c == 3) << c;
    extended(bios_key::shift_f10);
    EXPECT_EQ(voices_now(), now);
    // A song loaded or imported switches every voice on: a solo from before is over.
    extended(bios_key::shift_f10);
    for (bool &on : channel_active) on = true;
    EXPECT_EQ(saved_voices(), voices_now());
    extended(bios_key::shift_f10);
    for (int c = 0; c < 9; ++c) EXPECT_EQ(channel_active[c], c == 3) << c;
}

// Shift-F9 plays the song from the current order position, its first pattern from the cursor
// row: a stop key at once lets that row finish, and the note analyzer shows its note only.
TEST_F(KeyTables, PlayFromTheCursorRow) {
    struct Case {
        uint8_t key;
        int cursor_row, played, after; // the row played, the cursor row after the stop
    } cases[] = {
        {bios_key::shift_f9, 20, 20, 21},
        {bios_key::shift_f9, 0, 0, 1},
        // The pattern's end: the view has gone on with the next position's pattern.
        {bios_key::shift_f9, 63, 63, 1},
        {bios_key::alt_p, 20, 0, 1}, // Alt+P starts at row 0 wherever the cursor is
    };
    for (const Case &c : cases) {
        SetUp();
        Instrument[1][9] = Instrument[1][10] = 0; // loud, for the note analyzer
        for (int r : {0, 20, 63}) work_pattern[r][0] = {static_cast<uint8_t>(30 + r), 1, 0, 0, 0};
        Current_line = static_cast<uint16_t>(c.cursor_row);
        show_page(Current_line);
        queue_stop_key();
        extended(c.key);
        EXPECT_EQ(pos, 1) << "the [@P]lay Song item";
        EXPECT_EQ(Current_line, c.after);
        for (int r : {0, 20, 63})
            EXPECT_EQ(ausschlag[30 + r] > 0, r == c.played) << "row " << r << " played";
        EXPECT_EQ(Order, 0);
    }
}

TEST_F(KeyTables, OurKeysLowerTheTempoWhileF11IsHeldAsAnyOtherKey) {
    key_condition_table[0x57] = 1;
    extended(bios_key::shift_f10);
    EXPECT_EQ(Current_BPM, 124);
    queue_stop_key();
    extended(bios_key::shift_f9);
    EXPECT_EQ(Current_BPM, 123);
    key_condition_table[0x57] = 0;
}
} // namespace
