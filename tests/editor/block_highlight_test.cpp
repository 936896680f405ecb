// The marked block in the pattern view: which cells are shown while marking and after F3, for
// how long, and that only their attributes change.
#include <cstring>
#include <string>
#include <vector>

#include "editor/block_highlight.h"
#include "editor/block_operations.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "engine/song_model.h"
#include "platform/scan_codes.h"
#include "tests/support/dialogs_support.h"

using namespace vemo;

namespace {
// The characters and attributes of the screen's 30 rows.
struct Screen {
    std::vector<std::string> chars, attrs;
};

Screen take_screen() {
    Screen s;
    for (int y = 1; y <= 30; ++y) {
        std::string c, a;
        for (int x = 1; x <= 90; ++x) {
            c += static_cast<char>(Dialogs::screen_row(y)[x - 1]);
            a += static_cast<char>(Dialogs::cell_attr(x, y));
        }
        s.chars.push_back(c);
        s.attrs.push_back(a);
    }
    return s;
}

// The screen as it is drawn with nothing marked.
Screen plain_screen() {
    uint8_t flag = copyflag;
    copyflag = 0;
    show_page(Current_line);
    Screen s = take_screen();
    copyflag = flag;
    show_page(Current_line);
    return s;
}

class BlockHighlight : public Dialogs {
  protected:
    // Moves the cursor with the keys: F5 to row 0, Tab to the channel, Down to the row.
    static void go(int line, int chan) {
        extended(bios_key::f5);
        while (Current_Chan != chan) character('\t');
        for (int r = 0; r < line; ++r) extended(bios_key::down);
    }
};

struct Block {
    int top, left, bottom, right; // rows and channels; top > bottom: nothing shown
};
constexpr Block kNothing{1, 0, 0, 0};

// The screen shows exactly `b` marked: every character as with nothing marked, every
// attribute too except those of the block's cells (the separators between its channels
// included), which have the block's colours.
void expect_shown(const Block &b, const std::string &what) {
    SCOPED_TRACE(what);
    Screen now = take_screen(), plain = plain_screen();
    int wrong = 0;
    for (int y = 1; y <= 30; ++y) {
        EXPECT_EQ(now.chars[y - 1], plain.chars[y - 1]) << "row " << y;
        int r = Current_line + (y - 19); // the pattern row on screen row y
        bool block_row = y >= 8 && r >= b.top && r <= b.bottom;
        for (int x = 1; x <= 90; ++x) {
            auto a = static_cast<uint8_t>(plain.attrs[y - 1][x - 1]);
            bool in_block = block_row && x >= 8 + 9 * b.left && x <= 15 + 9 * b.right;
            uint8_t want = !in_block ? a : y == 19 ? kBlockCursorRowAttr : block_attr(a);
            if (static_cast<uint8_t>(now.attrs[y - 1][x - 1]) != want && wrong++ < 5)
                ADD_FAILURE() << "cell " << x << "," << y << ": "
                              << int(static_cast<uint8_t>(now.attrs[y - 1][x - 1])) << " not "
                              << int(want);
        }
    }
}

// Some filled cells, a muted channel and the grey rows, so every kind of cell is marked.
void varied_pattern() {
    for (int r = 0; r < 64; r += 3) work_pattern[r][r % 9] = {25, 1, 0, 0, 0};
    work_pattern[4][2] = {0, 0, 0xC, 3, 0};
    show_lines = true;
    Toggle_Channel(3);
    show_page(Current_line);
}

TEST_F(BlockHighlight, MarkingShowsTheCellsFromTheFirstCornerToTheCursor) {
    struct Case {
        const char *what;
        int line, chan; // where the cursor goes after F2 at row 10, channel 2
        Block shown;
    } cases[] = {
        {"down and right", 14, 4, {10, 2, 14, 4}},
        {"the corner itself", 10, 2, {10, 2, 10, 2}},
        {"rows of one channel", 30, 2, {10, 2, 30, 2}},
        {"above: the corner alone", 5, 4, {10, 2, 10, 2}},
        {"left: the corner alone", 20, 0, {10, 2, 10, 2}},
        {"to the last row and channel", 63, 8, {10, 2, 63, 8}},
    };
    for (const Case &c : cases) {
        SetUp();
        varied_pattern();
        go(10, 2);
        extended(bios_key::f2);
        go(c.line, c.chan);
        expect_shown(c.shown, c.what);
    }
}

TEST_F(BlockHighlight, TheRectangleFollowsEveryCursorMove) {
    varied_pattern();
    go(20, 1);
    extended(bios_key::f2);
    const struct {
        uint8_t key;
        char c;
        Block shown;
    } steps[] = {
        {bios_key::down, 0, {20, 1, 21, 1}},  {0, '\t', {20, 1, 21, 2}},
        {bios_key::right, 0, {20, 1, 21, 2}}, {0, '1', {20, 1, 22, 2}}, // a digit moves down
        {bios_key::up, 0, {20, 1, 21, 2}},    {bios_key::shift_tab, 0, {20, 1, 21, 1}},
        {bios_key::f9, 0, {20, 1, 63, 1}},    {bios_key::up, 0, {20, 1, 62, 1}},
    };
    for (const auto &s : steps) {
        if (s.key != 0)
            extended(s.key);
        else
            character(s.c);
        expect_shown(s.shown, "after key " + std::to_string(s.key) + " " + s.c);
    }
}

TEST_F(BlockHighlight, AfterF3TheCopiedBlockStaysUntilTheNextF2) {
    varied_pattern();
    go(2, 1);
    extended(bios_key::f2);
    go(5, 3);
    extended(bios_key::f3);
    ASSERT_EQ(copyflag, 3);
    go(40, 6); // the cursor moves on; the block stays
    expect_shown({2, 1, 5, 3}, "marked");
    go(8, 2); // back over it
    expect_shown({2, 1, 5, 3}, "under the cursor");
    extended(bios_key::f4); // a paste redraws the view
    expect_shown({2, 1, 5, 3}, "after a paste");
    go(30, 4);
    extended(bios_key::f2); // a new marking begins at the cursor
    expect_shown({30, 4, 30, 4}, "new first corner");
    go(32, 5);
    expect_shown({30, 4, 32, 5}, "new marking");
}

TEST_F(BlockHighlight, EachWayOfMarkingShowsWhatItMarked) {
    struct Case {
        const char *what;
        int first_line, first_chan; // F3 there first when end_first, else F2
        bool end_first;
        int second_line, second_chan;
        Block shown;
    } cases[] = {
        {"F2 then F3", 3, 1, false, 9, 4, {3, 1, 9, 4}},
        {"a single cell", 7, 7, false, 7, 7, {7, 7, 7, 7}},
        {"F3 above the first corner: nothing", 10, 2, false, 4, 2, kNothing},
        {"F3 left of it: nothing", 10, 2, false, 12, 1, kNothing},
        {"F3 first, then F2 at the top left", 9, 4, true, 3, 1, {3, 1, 9, 4}},
        {"F3 first, then F2 below it: marking", 9, 4, true, 12, 5, {12, 5, 12, 5}},
    };
    for (const Case &c : cases) {
        SetUp();
        varied_pattern();
        go(c.first_line, c.first_chan);
        extended(c.end_first ? bios_key::f3 : bios_key::f2);
        if (c.end_first) expect_shown(kNothing, std::string(c.what) + ": F3 alone");
        go(c.second_line, c.second_chan);
        extended(c.end_first ? bios_key::f2 : bios_key::f3);
        expect_shown(c.shown, c.what);
        go(50, 0);
        expect_shown(c.shown, std::string(c.what) + ", the cursor elsewhere");
    }
}

TEST_F(BlockHighlight, AnotherPatternEndsIt) {
    const struct {
        const char *what;
        void (*change)();
    } cases[] = {
        {"PgDn", [] { extended(bios_key::pgdn); }},
        {"Ctrl+PgDn",
         [] {
             PatternList[1] = 1;
             PLength = 2;
             extended(bios_key::ctrl_pgdn);
         }},
    };
    for (const auto &c : cases) {
        for (bool marking : {true, false}) {
            SetUp();
            extended(bios_key::pgdn); // pattern 1, not empty, so PgUp keeps it
            work_pattern[0][0].note = 1;
            extended(bios_key::pgup);
            go(2, 1);
            extended(bios_key::f2);
            go(6, 2);
            if (!marking) extended(bios_key::f3);
            c.change();
            ASSERT_EQ(Current_pattern, 1);
            expect_shown(kNothing, std::string(c.what) + " to pattern 1");
            go(8, 3);
            expect_shown(kNothing, std::string(c.what) + ", the cursor moved");
            extended(bios_key::pgup);
            expect_shown(kNothing, std::string(c.what) + " and back");
            // The marks themselves are kept: the block still pastes.
            EXPECT_EQ(copyflag, marking ? 1 : 3);
        }
    }
}

TEST_F(BlockHighlight, JamModeLeavesItAsItIs) {
    go(2, 1);
    extended(bios_key::f2);
    go(4, 2);
    extended(bios_key::f3);
    character(' '); // jam mode: F2 does nothing
    go(10, 3);
    extended(bios_key::f2);
    expect_shown({2, 1, 4, 2}, "jam mode");
}

TEST_F(BlockHighlight, ClearingOrLoadingEndsIt) {
    go(2, 1);
    extended(bios_key::f2);
    go(4, 2);
    extended(bios_key::f3);
    keys("esc"); // the clear dialog, left without clearing
    extended(bios_key::alt_a);
    EXPECT_TRUE(keys_used());
    expect_shown(kNothing, "after the clear dialog");
}

TEST_F(BlockHighlight, LevelBarsGiveBackTheBlocksColours) {
    work_pattern[14][0] = {25, 1, 0, 0, 0};
    go(11, 0);
    extended(bios_key::f2);
    go(30, 1);
    extended(bios_key::f3);
    go(20, 0); // rows 11..19 of the pattern on screen rows 10..18, where the bars are
    // A bar lights the instrument digits of channel 0, then falls back to nothing.
    channel_barsd[0] = 64;
    do_bars();
    EXPECT_EQ(cell_attr(11, 18), 0xAA);
    channel_barsd[0] = 0;
    do_bars();
    expect_shown({11, 0, 30, 1}, "after the bars");
    EXPECT_EQ(cell_attr(11, 13), block_attr(0x09)); // row 14's filled instrument
}

} // namespace
