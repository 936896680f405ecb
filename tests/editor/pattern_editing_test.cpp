// Entering, deleting, inserting, transposing and muting in the pattern, and the row moves.
#include <cstring>

#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "engine/song_model.h"
#include "tests/support/editor_fixture.h"

using namespace vemo;

namespace {
using PatternEditing = Editor;

bool cell_is(const data_type &c, uint8_t n, uint8_t i, uint8_t e, uint8_t p1, uint8_t p2) {
    return c.note == n && c.ins == i && c.effect == e && c.p1 == p1 && c.p2 == p2;
}

TEST_F(PatternEditing, QAtShift24StoresC3WithTheInstrumentAndMovesDown) {
    work_pattern[0][0] = {0, 0, 10, 2, 3};
    note_key(0x10, 'q');
    // Notes count from 1 at C-0 with twelve to an octave, so C-3 is 1 + 3 * 12 = 37. The effect
    // bytes 10, 2, 3 set beforehand must survive, as entering a note writes only the note and the
    // instrument.
    EXPECT_TRUE(cell_is(work_pattern[0][0], 37, 1, 10, 2, 3));
    EXPECT_EQ(Current_line, 1);
    EXPECT_TRUE(play_mode);
    EXPECT_EQ(channel_ins[0], 1); // the instrument was programmed into the voice
    // The edited row moved up to screen row 18 and shows the note.
    EXPECT_EQ(row(18).substr(7, 8), "C-301A23");
    // Screen columns count from 1 and substr from 0, so column 8 is the first character of the
    // text read above. The cursor stays on screen row 19 while the pattern moves under it.
    EXPECT_EQ(cursor(), std::make_pair(8, 19));
}

TEST_F(PatternEditing, CharactersTheNoteColumnRefuses) {
    struct Case {
        uint8_t scan;
        char c;
    } cases[] = {{0x10, 'Q'}, {0x25, 'k'}, {0x02, '1'}, {0x2B, '\\'}, {0x2C, 'Z'}, {0x1E, '\x01'}};
    // No reset is needed between the cases: a refused key neither stores nor moves, so each one
    // meets the same empty cell on row 0.
    for (const Case &k : cases) {
        note_key(k.scan, k.c);
        EXPECT_EQ(Current_line, 0) << k.c;
        EXPECT_TRUE(cell_is(work_pattern[0][0], 0, 0, 0, 0, 0)) << k.c;
    }
    EXPECT_FALSE(play_mode);
}

TEST_F(PatternEditing, HostLayoutCharactersOnNoteKeysPlayByPosition) {
    // The cast is needed because 0x94 does not fit a signed char. Each accepted note moves down
    // one row, so the three results land on rows 0, 1 and 2.
    note_key(0x27, static_cast<char>(0x94)); // German ö on the US ; key: D#3
    EXPECT_EQ(work_pattern[0][0].note, 40);
    note_key(0x04, '"'); // French " on the US 3 key: D#3 of the upper row
    EXPECT_EQ(work_pattern[1][0].note, 40);
    note_key(0x2C, 'y'); // German y on the US Z key: C-2
    EXPECT_EQ(work_pattern[2][0].note, 25);
    EXPECT_EQ(Current_line, 3);
    key_condition_table[0x2A] = 1; // with Shift: Ö, or # on the US 3 key, play nothing
    note_key(0x27, static_cast<char>(0x99));
    note_key(0x27, static_cast<char>(0x94));
    note_key(0x04, '#');
    // Shift has to be released here, or the next key would be refused for Shift and not for being
    // a capital.
    key_condition_table[0x2A] = 0;
    note_key(0x27, static_cast<char>(0x99)); // Caps Lock: a capital letter
    note_key(0x25, static_cast<char>(0x84)); // ä on the K key, which is no note key
    // One check covers all five refused keys: the row is still the one reached after the three
    // accepted notes.
    EXPECT_EQ(Current_line, 3);
}

TEST_F(PatternEditing, JamModeSoundsWithoutStoring) {
    character(' ');
    EXPECT_FALSE(edit);
    note_key(0x2C, 'z');
    EXPECT_TRUE(play_mode);
    EXPECT_EQ(Current_line, 0);
    EXPECT_TRUE(cell_is(work_pattern[0][0], 0, 0, 0, 0, 0));
}

TEST_F(PatternEditing, InstrumentDigits) {
    Current_mode = 1;
    Current_pos = 3;
    // Each column replaces one hex digit and keeps the other: 5 is 05, and a high digit of 1 makes
    // it 15 hex, which is 21. Below, 16 is 10 hex, and a low digit of F makes it 1F hex, which is
    // 31.
    work_pattern[0][0].ins = 5;
    character('2'); // only 0 and 1 in the high digit
    EXPECT_EQ(Current_line, 0);
    character('1');
    EXPECT_EQ(work_pattern[0][0].ins, 21);
    EXPECT_EQ(Current_line, 1);
    Current_mode = 2;
    Current_pos = 4;
    work_pattern[1][0].ins = 16;
    character('f');
    EXPECT_EQ(work_pattern[1][0].ins, 31);
    // The lower-case digit was converted to upper case in the shared key variable itself.
    EXPECT_EQ(ch, 'F');
    character('g');
    EXPECT_EQ(Current_line, 2);
}

TEST_F(PatternEditing, EffectDigitsMoveDownOnlyWithLineFeed) {
    for (uint8_t mode = 3; mode <= 5; ++mode) {
        // The pass before ended on row 1, so every column has to start again from row 0.
        reset();
        Current_mode = mode;
        Current_pos = mode + 2;
        line_feed = false;
        character('b');
        const data_type &c = work_pattern[0][0];
        EXPECT_EQ(mode == 3 ? c.effect : mode == 4 ? c.p1 : c.p2, 11);
        EXPECT_EQ(Current_line, 0);
        line_feed = true;
        character('7');
        EXPECT_EQ(Current_line, 1);
        character('x');
        EXPECT_EQ(Current_line, 1);
    }
}

TEST_F(PatternEditing, MutedChannelIgnoresCharacters) {
    Toggle_Channel(0);
    note_key(0x10, 'q');
    EXPECT_EQ(Current_line, 0);
    EXPECT_EQ(work_pattern[0][0].note, 0);
}

TEST_F(PatternEditing, RowMovesWrapAround) {
    extended(0x48); // Up from row 0
    EXPECT_EQ(Current_line, 63);
    EXPECT_EQ(row(19).substr(0, 5), in_cp437("█  63"));
    // Row 19 shows pattern row 63, so both of these rows lie past the end of the pattern and must
    // look alike.
    EXPECT_EQ(row(20), row(30));
    extended(0x50);
    EXPECT_EQ(Current_line, 0);
    EXPECT_EQ(row(19).substr(0, 5), in_cp437("█   0"));
}

TEST_F(PatternEditing, ScrollingMatchesARedrawnPage) {
    // Each row gets its own note, in a channel that changes from row to row, so a line scrolled to
    // the wrong place cannot pass for its neighbour.
    for (int r = 0; r < 64; ++r) work_pattern[r][r % 9] = {uint8_t(r + 1), 1, 0, 0, 0};
    show_page(0);
    std::string scrolled[24], drawn[24];
    for (int step = 0; step < 70; ++step) {
        // Forty steps down, then two up for each one down, so that changes of direction are tried
        // as well.
        bool down = step < 40 || step % 3 == 0;
        extended(down ? 0x50 : 0x48);
        for (int y = 8; y <= 30; ++y) scrolled[y - 7] = row(y);
        // The redraw is also the start of the next scroll step, so a mismatch belongs to the step
        // reported and not to an earlier one.
        show_page(Current_line);
        for (int y = 8; y <= 30; ++y) drawn[y - 7] = row(y);
        for (int i = 1; i <= 23; ++i) ASSERT_EQ(scrolled[i], drawn[i]) << step << " row " << i;
    }
}

TEST_F(PatternEditing, DeleteWholeCellAndFieldGroups) {
    const data_type full = {50, 7, 3, 4, 5};
    work_pattern[0][0] = full;
    delete_entry();
    EXPECT_TRUE(cell_is(work_pattern[0][0], 0, 0, 0, 0, 0));
    EXPECT_EQ(Current_line, 1);
    struct Case {
        uint8_t mode;
        data_type after;
    } cases[] = {{0, {0, 7, 3, 4, 5}},  {1, {50, 0, 3, 4, 5}}, {2, {50, 0, 3, 4, 5}},
                 {3, {50, 7, 0, 0, 0}}, {4, {50, 7, 0, 0, 0}}, {5, {50, 7, 0, 0, 0}}};
    // The note goes alone, either instrument digit takes the whole instrument, and any of the last
    // three columns takes the effect with both parameters.
    for (const Case &c : cases) {
        Current_line = 10;
        Current_mode = c.mode;
        work_pattern[10][0] = full;
        delete_entry_selective();
        const data_type &a = c.after;
        EXPECT_TRUE(cell_is(work_pattern[10][0], a.note, a.ins, a.effect, a.p1, a.p2)) << c.mode;
        EXPECT_EQ(Current_line, 11);
    }
}

TEST_F(PatternEditing, InsertAndBackspaceInOneChannelOrAll) {
    // The note is the row number plus 1 and the instrument is the channel, so after a shift the
    // value tells which row a cell came from.
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 9; ++c) work_pattern[r][c] = {uint8_t(r + 1), uint8_t(c), 0, 0, 0};
    Current_line = 10;
    Current_Chan = 2;
    extended(0x58); // Shift-F5
    EXPECT_EQ(work_pattern[10][2].note, 0);
    EXPECT_EQ(work_pattern[11][2].note, 11);
    EXPECT_EQ(work_pattern[63][2].note, 63); // row 64's note was lost
    EXPECT_EQ(work_pattern[10][3].note, 11); // other channels unchanged
    extended(0x59);                          // Shift-F6 takes it back
    EXPECT_EQ(work_pattern[10][2].note, 11);
    EXPECT_EQ(work_pattern[62][2].note, 63);
    EXPECT_EQ(work_pattern[63][2].note, 0);
    extended(0x62); // Ctrl-F5
    for (int c = 0; c < 9; ++c) EXPECT_EQ(work_pattern[10][c].note, 0) << c;
    EXPECT_EQ(work_pattern[11][8].note, 11);
    extended(0x63); // Ctrl-F6
    EXPECT_EQ(work_pattern[10][8].note, 11);
    EXPECT_EQ(work_pattern[63][8].note, 0);
    EXPECT_EQ(Current_line, 10);
    // On row 63 insert clears the cell and backspace changes nothing.
    Current_line = 63;
    work_pattern[63][2] = {9, 9, 9, 9, 9};
    work_pattern[63][4] = {9, 9, 9, 9, 9};
    // Both kinds of backspace are tried before the insert, which would empty the cell they have to
    // leave alone.
    extended(0x63);
    extended(0x59);
    EXPECT_EQ(work_pattern[63][2].note, 9);
    extended(0x58);
    EXPECT_TRUE(cell_is(work_pattern[63][2], 0, 0, 0, 0, 0));
    EXPECT_EQ(work_pattern[63][4].note, 9);
}

TEST_F(PatternEditing, Transposes) {
    work_pattern[0][0].note = 1;
    work_pattern[1][0].note = 95;
    work_pattern[2][0].note = 96;
    work_pattern[3][0].ins = 4; // no note: stays 0
    work_pattern[0][1].note = 2;
    extended(0x64); // Ctrl-F7: the whole pattern
    EXPECT_EQ(work_pattern[0][0].note, 2);
    EXPECT_EQ(work_pattern[1][0].note, 96);
    EXPECT_EQ(work_pattern[2][0].note, 96);
    EXPECT_EQ(work_pattern[3][0].note, 0);
    EXPECT_EQ(work_pattern[0][1].note, 3);
    Current_Chan = 1;
    Current_pos = 9;
    // Three steps down from note 3 give 2, 1 and 1 again: 0 means no note, so the lowest note must
    // not slip into it.
    extended(0x5B); // Shift-F8: channel 1 down
    extended(0x5B);
    extended(0x5B);
    EXPECT_EQ(work_pattern[0][1].note, 1); // stops at C-0
    EXPECT_EQ(work_pattern[0][0].note, 2);
    extended(0x5A);
    EXPECT_EQ(work_pattern[0][1].note, 2);
    extended(0x65); // Ctrl-F8
    EXPECT_EQ(work_pattern[2][0].note, 95);
    EXPECT_EQ(work_pattern[0][0].note, 1);
}

TEST_F(PatternEditing, TransposeUnderTheCursorStopsAtB2) {
    work_pattern[0][0].note = 35; // A#2
    work_pattern[1][0].note = 36; // B-2
    work_pattern[2][0].note = 60;
    work_pattern[3][0].note = 1;
    // Each press works on one cell and then moves down, even if the note did not change, so three
    // presses treat rows 0, 1 and 2. Here 35 rises to 36, 36 stays, and 60, already above the
    // limit, is left as it is.
    extended(0x6E); // Alt-F7
    extended(0x6E);
    extended(0x6E);
    EXPECT_EQ(work_pattern[0][0].note, 36);
    EXPECT_EQ(work_pattern[1][0].note, 36);
    EXPECT_EQ(work_pattern[2][0].note, 60);
    EXPECT_EQ(Current_line, 3);
    extended(0x6F); // Alt-F8 on C-0
    EXPECT_EQ(work_pattern[3][0].note, 1);
    // The limit at B-2 holds only upwards: going down, 60 becomes 59.
    Current_line = 2;
    extended(0x6F);
    EXPECT_EQ(work_pattern[2][0].note, 59);
}

TEST_F(PatternEditing, MutingShowsMagentaAndUnmutingReloadsTheInstrument) {
    work_pattern[0][4] = {37, 1, 0, 0, 0};
    work_pattern[1][4] = {37, 1, 0, 0, 0};
    channel_ins[4] = 1;
    extended(0x7C); // Alt-5
    EXPECT_FALSE(channel_active[4]);
    EXPECT_EQ(attr(45, 7), 0x08);
    // Channels are 9 columns apart from column 8, so channel index 4 starts at 8 + 4 * 9 = 44 and
    // its cell is 8 wide. Row 20 shows pattern row 1, just below the cursor row. The mask keeps
    // the foreground colour only.
    for (int x = 44; x <= 51; ++x) EXPECT_EQ(attr(x, 20) & 0x0F, 5) << x;
    extended(0x7C);
    EXPECT_TRUE(channel_active[4]);
    // The 1 set above is gone, so the channel no longer counts as holding instrument 1.
    EXPECT_EQ(channel_ins[4], 0);
    EXPECT_EQ(attr(45, 7), 0x07);
    EXPECT_EQ(attr(44, 20), 0x09);
}
} // namespace
