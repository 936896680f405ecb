// The order list editor: scrolling, insert and delete, and number entry.
#include <cstring>

#include "editor/keyboard_input.h"
#include "editor/order_editor.h"
#include "engine/song_model.h"
#include "tests/support/dialogs_support.h"

using namespace vemo;

namespace {
// Runs the editor from a key script: keys() has to come before edit_pattern_order(), which returns
// when Esc closes the window. What the window looked like on the way is kept by @snap and examined
// afterwards through line() and cursor_line().
class OrderEditor : public Dialogs {
  protected:
    void SetUp() override {
        Dialogs::SetUp();
        // Comes after the base class's set-up, so that each test starts from a list of zeros
        // whatever that has put there.
        std::memset(PatternList, 0, sizeof PatternList);
    }
    // The order position and pattern shown on list line i (0..20) of snapshot k.
    static std::pair<int, int> line(size_t k, int i) {
        // The list starts at row 3 of the window, below the border, the heading and the rule. at()
        // throws for a snapshot that was not taken, which fails the test.
        const std::string &r = snapshots.at(k).at(static_cast<size_t>(i + 3));
        // Characters 1 to 5 hold the position and 6 to 14 the pattern, both right-aligned; stoi
        // skips the leading spaces.
        return {std::stoi(r.substr(1, 5)), std::stoi(r.substr(6, 9))};
    }
    // The list line lit as the cursor line in snapshot k.
    static int cursor_line(size_t k) {
        for (int i = 0; i < 21; ++i)
            if (static_cast<uint8_t>(attr_snapshots.at(k).at(static_cast<size_t>(i + 3))[1]) ==
                0x1F)
                return i;
        // No line is lit; -1 matches no expected line.
        return -1;
    }
    // The space after each key lets the next part of a script follow directly.
    static std::string repeat(const char *key, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += std::string(key) + " ";
        return s;
    }
};

TEST_F(OrderEditor, WindowLayout) {
    PatternList[2] = 17;
    keys("@snap esc");
    edit_pattern_order();
    ASSERT_EQ(snapshots.size(), 1u);
    const auto &r = snapshots[0];
    // The window is 20 cells wide and starts in the top left corner, so the first 20 characters of
    // a row are all of it.
    EXPECT_EQ(r[0].substr(0, 20), "\xDA" + std::string(18, '\xC4') + "\xBF");
    EXPECT_EQ(r[1].substr(0, 20), "\xB3 Order#  Pattern# \xB3");
    EXPECT_EQ(r[2].substr(0, 20), "\xB3------------------\xB3");
    EXPECT_EQ(r[3].substr(0, 20), "\xB3    0        0    \xB3");
    EXPECT_EQ(r[5].substr(0, 20), "\xB3    2       17    \xB3");
    EXPECT_EQ(r[23].substr(0, 20), "\xB3   20        0    \xB3");
    EXPECT_EQ(r[24].substr(0, 20), "\xB3------------------\xB3");
    EXPECT_EQ(r[25].substr(0, 20), "\xB3 F5: Insert Line  \xB3");
    EXPECT_EQ(r[26].substr(0, 20), "\xB3 F6: Delete Line  \xB3");
    EXPECT_EQ(r[27].substr(0, 20), "\xC0\xC4\xC4\xC4\xC4 Order Editor \xD9");
    EXPECT_EQ(cursor_line(0), 0);
    EXPECT_EQ(static_cast<uint8_t>(attr_snapshots[0][4][1]), 0x07);
    // After Esc the main screen is back.
    EXPECT_NE(row(2).substr(0, 20), r[1].substr(0, 20));
}

TEST_F(OrderEditor, MovesAndScrolls) {
    // Up at position 0 does nothing; Down to line 20, then the list scrolls.
    keys("up @snap " + repeat("down", 20) +
         "@snap down @snap pgdn pgdn pgdn pgdn pgdn pgdn @snap " + repeat("down", 30) +
         "@snap pgup @snap esc");
    edit_pattern_order();
    ASSERT_EQ(snapshots.size(), 6u);
    EXPECT_EQ(line(0, 0).first, 0);
    EXPECT_EQ(cursor_line(0), 0);
    EXPECT_EQ(line(1, 0).first, 0);
    EXPECT_EQ(cursor_line(1), 20);
    EXPECT_EQ(line(2, 0).first, 1);
    EXPECT_EQ(cursor_line(2), 20);
    EXPECT_EQ(line(3, 0).first, 107); // 1 + 6 * 21 is held at 107
    // 107 is the last possible top line: 107 + 20 = 127, the end of the 128 positions.
    EXPECT_EQ(line(3, 20).first, 127);
    EXPECT_EQ(line(4, 0).first, 107); // Down at position 127 does nothing
    EXPECT_EQ(cursor_line(4), 20);
    // A page is 21 lines, 107 - 21 = 86, and the cursor keeps its line in the window.
    EXPECT_EQ(line(5, 0).first, 86);
    EXPECT_EQ(cursor_line(5), 20);
}

TEST_F(OrderEditor, PageUpStopsAtZero) {
    // The first 20 steps move the cursor to the last line and the other 15 scroll. Page Up from 15
    // would pass the start, so the top is held at 0.
    keys(repeat("down", 35) + "@snap pgup @snap esc");
    edit_pattern_order();
    EXPECT_EQ(line(0, 0).first, 15);
    EXPECT_EQ(line(1, 0).first, 0);
    EXPECT_EQ(cursor_line(1), 20);
}

TEST_F(OrderEditor, InsertAndDelete) {
    for (int i = 0; i < 5; ++i) PatternList[i] = static_cast<uint8_t>(i + 1);
    keys("down down down f5 esc");
    edit_pattern_order();
    // F5 at position 3 moves the 4 and the 5 up by one and puts 0 in the gap.
    const uint8_t after_insert[7] = {1, 2, 3, 0, 4, 5, 0};
    EXPECT_EQ(std::memcmp(PatternList, after_insert, 7), 0);

    std::memset(PatternList, 0, sizeof PatternList);
    for (int i = 0; i < 3; ++i) PatternList[i] = static_cast<uint8_t>(i + 1);
    // A value at the very end shows that F6 moves the whole rest of the list down, and that the
    // freed last position gets 0.
    PatternList[127] = 9;
    keys("down f6 esc");
    edit_pattern_order();
    const uint8_t after_delete[4] = {1, 3, 0, 0};
    EXPECT_EQ(std::memcmp(PatternList, after_delete, 4), 0);
    EXPECT_EQ(PatternList[126], 9);
    EXPECT_EQ(PatternList[127], 0);
}

TEST_F(OrderEditor, InsertAndDeleteAtTheLastPosition) {
    // No entry is 0, so a 0 found later was put there by the editor.
    for (int i = 0; i < 128; ++i) PatternList[i] = static_cast<uint8_t>(i % 60 + 1);
    keys("pgdn pgdn pgdn pgdn pgdn pgdn " + repeat("down", 20) + "f5 esc");
    edit_pattern_order();
    EXPECT_EQ(PatternList[127], 0);
    EXPECT_EQ(PatternList[126], 126 % 60 + 1);
    PatternList[127] = 5;
    keys("pgdn pgdn pgdn pgdn pgdn pgdn " + repeat("down", 20) + "f6 esc");
    edit_pattern_order();
    EXPECT_EQ(PatternList[127], 0);
    EXPECT_EQ(PatternList[126], 126 % 60 + 1);
}

TEST_F(OrderEditor, NumberEntry) {
    struct Case {
        const char *keys;
        // A digit starts the entry at once and Enter opens it empty-handed; 75 is held at 63, the
        // last pattern. Esc during entry drops what was typed and keeps the 9.
        int want;
    } cases[] = {
        {"7 5 enter", 63}, {"4 enter", 4}, {"enter 1 2 enter", 12}, {"enter esc", 9}, {"3 esc", 9}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys);
        PatternList[1] = 9;
        // An Esc within c.keys ends only the entry, so the one after @snap is still needed to
        // close the window. keys_used() confirms that the script ran to its end.
        keys(std::string("down ") + c.keys + " @snap esc");
        edit_pattern_order();
        EXPECT_EQ(PatternList[1], c.want);
        EXPECT_EQ(line(snapshots.size() - 1, 1).second, c.want);
        EXPECT_EQ(static_cast<uint8_t>(attr_snapshots.back()[4][13]), 0x1F);
        EXPECT_TRUE(keys_used());
    }
}

TEST_F(OrderEditor, DigitWithHeldArrowStoresAndMovesOn) {
    // Set by hand to stand for a key held down, and cleared after the run because the table is
    // shared with other tests.
    key_condition_table[0x50] = 1; // Down held while the digit is typed
    keys("2 down @snap esc");
    edit_pattern_order();
    key_condition_table[0x50] = 0;
    EXPECT_EQ(PatternList[0], 2);
    EXPECT_EQ(cursor_line(0), 1);
    EXPECT_TRUE(keys_used());
}
} // namespace
