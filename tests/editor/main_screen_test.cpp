// The main screen: header rows, pattern view rows and colours, the level displays.
#include <cstring>
#include <string>

#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "engine/song_model.h"
#include "platform/heap.h"
#include "platform/vga.h"
#include "tests/support/editor_fixture.h"

using namespace vemo;

namespace {
using MainScreen = Editor;

// Fills a text with spaces to the 90 columns of a screen row, so that comparing it with row() also
// checks that the rest of the row is blank. A longer text would be cut to 90.
std::string padded(std::string s) {
    s.resize(90, ' ');
    return s;
}

// Right-aligns the free heap in seven places: 89992 becomes two spaces and five digits. The heap
// is read at the moment of the call, so its size must not change between drawing the row and
// building the expected text. The unsigned subtraction needs a number of at most seven digits.
std::string memory_field() {
    std::string s = std::to_string(heap_memavail());
    return std::string(7 - s.size(), ' ') + s;
}

// One byte per cell after conversion: 7 for the frame and row number, 9 channels of 8 cells, 8
// separators and 3 cells at the right make 90.
const std::string kEmptyRow =
    in_cp437(" ║    ║        │        │        │        │        │        │"
             "        │        │        ║  ");

TEST_F(MainScreen, HeaderRowsCharacterForCharacter) {
    Ins_names[1].set("Bass drum");
    Order = 0;
    PLength = 12;
    PRestart = 3;
    // The frame on row 7 takes its number from Current_pattern, while the number after the order
    // position comes from PatternList; 7 against 0 keeps the two apart.
    Current_pattern = 7;
    show_top();
    EXPECT_EQ(row(1), "Pattern [@O]rder   0:  0    [@P]lay Song        [@L]oad     "
                      "[^L]oad Amiga    Cle[@A]r     ");
    EXPECT_EQ(row(2), "L[@E]ngth         12        Play Pa[@T]tern     [@S]ave        "
                      "              [@C]onfigure ");
    EXPECT_EQ(row(3), "[@R]estart         3        [@I]nstruments..    [^Q]uit        "
                      "                           ");
    EXPECT_EQ(row(4), std::string(90, ' '));
    // The call rate is two fifths of the BPM: 125 gives 50.00 a second, and current_frames holds
    // the 50.
    EXPECT_EQ(row(5),
              padded("Available Memory:" + memory_field() + "  [@B]PM: 125  Calls:  50.00 / sec."));
    EXPECT_EQ(row(6), "Instrument: 01 (Bass drum       )   [@1-@9] Voice on/off   Oktave:  2"
                      "  Playtime 00:00     ");
    EXPECT_EQ(row(7), in_cp437(" ╔ 07 ╦ 1 ═════╤ 2 ═════╤ 3 ═════╤ 4 ═════╤ 5 ═════╤ 6 ═════╤ "
                               "7 ═════╤ 8 ═════╤ 9 ═════╗  "));
    EXPECT_EQ(row(31), in_cp437(" ╠════╬════════╪════════╪════════╪════════╪════════╪════════╪"
                                "════════╪════════╪════════╣  "));
    EXPECT_EQ(row(32), in_cp437(" ║    ║        │        │        │        │        │        │"
                                "        │        │        ║  "));
    EXPECT_EQ(current_frames, 50);
    // Item 0 is highlighted, the rest of the header is light grey on black.
    for (int x = 1; x <= 16; ++x) EXPECT_EQ(attr(x, 1), 0x1F) << x;
    EXPECT_EQ(attr(17, 1), 0x07);
    EXPECT_EQ(cursor(), std::make_pair(8, 19));
}

TEST_F(MainScreen, StatusFieldsAtTheirPlaces) {
    Current_BPM = 255;
    Current_ins = 31;
    // The octave shown is the shift divided by 12, so 84 gives 7.
    keyboard_shift = 84;
    Order = 5;
    PatternList[5] = 63;
    playback.time = {7, 255, 0};
    show_top();
    EXPECT_EQ(row(5).substr(26, 26), "[@B]PM: 255  Calls: 102.00");
    EXPECT_EQ(row(6).substr(12, 2), "1F");
    EXPECT_EQ(row(6).substr(59, 10), "Oktave:  7");
    EXPECT_EQ(row(6).substr(80, 5), "07:25"); // the first two digits of 255
    EXPECT_EQ(row(1).substr(17, 7), "  5: 63");
    EXPECT_EQ(current_frames, 102);
}

TEST_F(MainScreen, MenuItemsHighlightWherePosSays) {
    struct Case {
        uint16_t p;
        // x and y count from 0 but attr() counts from 1, hence the + 1 in the checks. Item 13 is
        // the BPM field, which lies on row 5, apart from the other items.
        int x, y, l;
    } cases[] = {{0, 0, 0, 16},  {1, 27, 0, 18},  {2, 47, 0, 9},   {3, 59, 0, 16}, {4, 0, 1, 16},
                 {5, 27, 1, 18}, {6, 47, 1, 9},   {7, 59, 1, 16},  {8, 0, 2, 16},  {9, 27, 2, 18},
                 {10, 47, 2, 9}, {11, 76, 0, 14}, {12, 76, 1, 14}, {13, 26, 4, 7}};
    for (const Case &c : cases) {
        show_top();
        // off() has to run while pos still names the item lit so far; on() then lights the one pos
        // names now.
        off();
        pos = c.p;
        on();
        if (c.x > 0) {
            EXPECT_EQ(attr(c.x, c.y + 1), 0x07) << c.p; // the cell before the item
        }
        for (int i = 0; i < c.l; ++i) EXPECT_EQ(attr(c.x + 1 + i, c.y + 1), 0x1F) << c.p;
        // Items 11 and 12 end at column 76 + 14 = 90, the last one, so there is no cell after them
        // to check.
        if (c.x + c.l < 90) {
            EXPECT_EQ(attr(c.x + c.l + 1, c.y + 1), 0x07) << c.p;
        }
        if (c.p != 0) {
            EXPECT_EQ(attr(1, 1), 0x07) << c.p;
        }
    }
}

TEST_F(MainScreen, PageZeroAndPageSixtyThree) {
    // The fields are note, instrument, effect and two parameter digits. Note 37 is 36 semitones
    // above note 1 (C-0), hence C-3; the last three fields and the instrument print in
    // hexadecimal, so 31 and 15, 15, 15 give 1FFFF.
    work_pattern[0][0] = {37, 1, 0, 0, 0};
    work_pattern[11][8] = {96, 31, 15, 15, 15};
    work_pattern[52][4] = {1, 0, 12, 3, 0};
    // The page's own row goes to screen row 19, with 11 rows above and below it. Page 0 therefore
    // leaves rows 8 to 18 empty and ends with pattern row 11 on row 30; page 63 starts with row 52
    // and leaves rows 20 to 30 empty.
    show_page(0);
    for (int y = 8; y <= 18; ++y) EXPECT_EQ(row(y), kEmptyRow) << y;
    EXPECT_EQ(row(19), in_cp437("█   0  C-301000 ---00000 ---00000 ---00000 ---00000 ---00000 "
                                "---00000 ---00000 ---00000   "));
    std::string row1 = in_cp437(" ║  1 ║---00000│---00000│---00000│---00000│---00000│---00000│"
                                "---00000│---00000│---00000║  ");
    row1[3] = '\0'; // the tens place of rows below 10 is character 0
    EXPECT_EQ(row(20), row1);
    EXPECT_EQ(row(30), in_cp437(" ║ 11 ║---00000│---00000│---00000│---00000│---00000│---00000│"
                                "---00000│---00000│B-71FFFF║  "));
    show_page(63);
    EXPECT_EQ(row(8), in_cp437(" ║ 52 ║---00000│---00000│---00000│---00000│C-000C30│---00000│"
                               "---00000│---00000│---00000║  "));
    EXPECT_EQ(row(18).substr(2, 3), " 62");
    EXPECT_EQ(row(19).substr(0, 7), in_cp437("█  63  "));
    for (int y = 20; y <= 30; ++y) EXPECT_EQ(row(y), kEmptyRow) << y;
}

TEST_F(MainScreen, RowColoursEmptyFilledMutedAndMarked) {
    work_pattern[4][0] = {13, 0, 0, 0, 0}; // a note, no instrument, no effect
    work_pattern[4][1] = {0, 2, 0, 0, 1};  // an instrument and a parameter
    work_pattern[4][2] = {25, 3, 1, 0, 0};
    channel_active[2] = false;
    // With this on, pattern rows divisible by 4 get 8 as the high digit of their attributes; row 4
    // is such a row and row 5 is not.
    show_lines = true;
    // Channel n starts at column 8 + 9n: three cells of note, two of instrument, one of effect,
    // two of parameter, then the separator. Channel 1 thus has its instrument at 20 and its effect
    // at 22.
    Show_line(4, 10);
    EXPECT_EQ(attr(1, 10), 0x01);
    EXPECT_EQ(attr(2, 10), 0x87);
    EXPECT_EQ(attr(4, 10), 0x89);
    EXPECT_EQ(chr(4, 10), 0); // the blank tens place of rows below 10
    EXPECT_EQ(attr(7, 10), 0x87);
    // Channel 0: note filled, instrument and effect empty.
    EXPECT_EQ(attr(8, 10), 0x89);
    EXPECT_EQ(attr(11, 10), 0x81);
    EXPECT_EQ(attr(13, 10), 0x81);
    EXPECT_EQ(attr(16, 10), 0x87);
    // Channel 1: "---" empty, instrument filled, any non-zero parameter fills all three.
    EXPECT_EQ(attr(17, 10), 0x81);
    EXPECT_EQ(attr(20, 10), 0x89);
    for (int x = 22; x <= 24; ++x) EXPECT_EQ(attr(x, 10), 0x89);
    // Channel 2 is muted: everything magenta.
    for (int x = 26; x <= 33; ++x) EXPECT_EQ(attr(x, 10) & 0x0F, 5) << x;
    // Rows not divisible by 4 keep the black background.
    Show_line(5, 11);
    EXPECT_EQ(attr(2, 11), 0x07);
    EXPECT_EQ(attr(8, 11), 0x01);
}

TEST_F(MainScreen, LevelBarAttributesSurviveARowRedraw) {
    // A row takes 180 bytes, a character and an attribute for each of 90 columns; the final + 1
    // picks the attribute.
    vga_text_memory()[180 * 11 + 2 * 10 + 1] = 0xCC; // row 12, column 11: channel 0 digits
    Show_line(3, 12);
    // Only column 11 was coloured, yet both digits come out in the bar colour: the redraw goes by
    // what is on the screen and treats the pair as one.
    EXPECT_EQ(attr(11, 12), 0xCC);
    EXPECT_EQ(attr(12, 12), 0xCC);
    // A muted channel takes its own colours back.
    channel_active[0] = false;
    Show_line(3, 12);
    EXPECT_EQ(attr(11, 12), 0x05);
}

TEST_F(MainScreen, MutedChannelDigitInDarkGrey) {
    channel_active[3] = false;
    show_on_off(3);
    // Channel n has its digit at column 9 + 9n, so index 3 gives column 36 and the digit 4. Column
    // 27 belongs to channel 2, which must stay as it was.
    EXPECT_EQ(chr(36, 7), '4');
    EXPECT_EQ(attr(36, 7), 0x08);
    EXPECT_EQ(attr(27, 7), 0x07);
}

TEST_F(MainScreen, LevelBarsGrowFromRowEighteen) {
    Current_line = 20; // screen row y shows pattern row y + 1
    show_page(20);
    init_ausschlag();
    // Each screen row of a bar stands for 8 levels: 64 lights eight rows and 16 lights two. The
    // colour depends on the row, not on the height of the bar.
    channel_barsd[1] = 64;
    channel_barsd[2] = 16;
    channel_active[3] = false;
    channel_barsd[3] = 64;
    do_bars();
    // Channel 1 (columns 20, 21): rows 11..18 lit, row 10 not.
    EXPECT_EQ(attr(20, 10), 0x01);
    EXPECT_EQ(attr(20, 11), 0xCC);
    EXPECT_EQ(attr(21, 12), 0xCC);
    EXPECT_EQ(attr(20, 13), 0xEE);
    EXPECT_EQ(attr(20, 14), 0xEE);
    for (int y = 15; y <= 18; ++y) EXPECT_EQ(attr(21, y), 0xAA) << y;
    // Channel 2 at 16: rows 17 and 18 only.
    EXPECT_EQ(attr(29, 16), 0x01);
    EXPECT_EQ(attr(29, 17), 0xAA);
    // A muted channel shows no bar.
    EXPECT_NE(attr(38, 18), 0xAA);
    // The bars drop back to the row's own colours.
    channel_barsd[1] = 0;
    work_pattern[15][1].ins = 5;
    // The bar still covers row 14 here, so the new instrument's colour can appear only once
    // do_bars() has taken the bar away.
    Show_line(15, 14);
    do_bars();
    EXPECT_EQ(attr(20, 11), 0x01);
    EXPECT_EQ(attr(20, 14), 0x09);
}

TEST_F(MainScreen, NoteAnalyzerColumns) {
    init_ausschlag();
    EXPECT_EQ(chr(43, 1), 0xB3);
    EXPECT_EQ(attr(44, 1), 12);
    EXPECT_EQ(attr(89, 2), 14);
    EXPECT_EQ(attr(60, 4), 10);
    // Entry i is drawn at column i + 21, so 23 and 67 are columns 44 and 88. Four rows of 16 lines
    // give a full height of 64.
    ausschlag[23] = 40;
    ausschlag[67] = 64;
    do_ausschlag();
    // 40 levels: row 4 and 3 full, row 2 with 8 sixteenths, row 1 blank.
    EXPECT_EQ(chr(44, 4), 240);
    EXPECT_EQ(chr(44, 3), 240);
    EXPECT_EQ(chr(44, 2), 248);
    EXPECT_EQ(chr(44, 1), 0);
    EXPECT_EQ(attr(44, 2), 14); // only characters change
    EXPECT_EQ(chr(88, 1), 240);
    // A silent note keeps one line; in the debug display two.
    EXPECT_EQ(chr(45, 4), 255);
    debug = true;
    do_ausschlag();
    EXPECT_EQ(chr(45, 4), 254);
    // Each call draws the level and then lowers it by one: 40 was drawn first, 39 second, and 38
    // is left for the next call.
    EXPECT_EQ(oldaus[23], 39);
    EXPECT_EQ(ausschlag[23], 38);
}

TEST_F(MainScreen, BarTargetsFollowTheVoiceLevels) {
    channel_vol[0] = 0;
    channel_vol2[0] = 0;
    channel_barsd[4] = 1;
    // This is already the value the formula gives for channel 4, so its target does not change and
    // the bar just falls from 1 to 0. Channel 0 gets a new target, (126 - 0 - 0) / 2 = 63, and its
    // bar jumps there at once.
    channel_bars[4] = (126 - channel_vol2[4] - channel_vol[4]) / 2;
    do_ausschlag();
    EXPECT_EQ(channel_bars[0], 63);
    EXPECT_EQ(channel_barsd[0], 63);
    EXPECT_EQ(channel_barsd[4], 0);
}

TEST_F(MainScreen, LowMemoryTurnsTheFieldRedAndWarns) {
    // A pattern takes 64 rows of 9 channels of 5 bytes, 2880 in all. The warning starts below
    // 90000, not at it.
    reset(2880 + 90000); // one pattern leaves exactly 90000: still enough
    EXPECT_EQ(attr(18, 5), 0x07);
    EXPECT_EQ(row(4), std::string(90, ' '));
    reset(2880 + 89992);
    EXPECT_EQ(row(5).substr(17, 7), "  89992");
    EXPECT_EQ(attr(24, 5), 0x0C);
    EXPECT_EQ(row(4), padded("Low Memory! Better save your song!"));
    EXPECT_EQ(attr(1, 4), 0x0F);
    // Clearing the message must also leave the cursor at its place in the pattern.
    clearline(false);
    EXPECT_EQ(row(4), std::string(90, ' '));
    EXPECT_EQ(cursor(), std::make_pair(8, 19));
}
} // namespace
