// Saved rectangles, frames, boxes, the one-line text editor and the proportional bar.
#include "platform/console.h"
#include "platform/heap.h"
#include "screen/window_utils.h"
#include "tests/support/dialogs_support.h"

#include <vector>

using namespace vemo;

namespace {
class WindowUtils : public Dialogs {};

TEST_F(WindowUtils, SaveAndRestoreKeepEveryCell) {
    // The rectangle has inclusive corners: 33 columns by 5 rows at two bytes a cell, character and
    // attribute, make 330 bytes.
    EXPECT_EQ(saved_screen_size(3, 3, 35, 7), 330);
    // Cells 3..35 x 3..7 counted from 0 are window positions 4..36 x 4..8.
    for (int y = 4; y <= 8; ++y)
        for (int x = 4; x <= 36; ++x)
            putxy(x, y, static_cast<uint8_t>('A' + (x + y) % 26), x % 16, y % 8);
    std::string rows[5];
    std::string attrs[5];
    for (int i = 0; i < 5; ++i) {
        rows[i] = row(4 + i);
        for (int x = 1; x <= 90; ++x) attrs[i] += static_cast<char>(attr(x, 4 + i));
    }
    // Taken before the save so that an equal figure at the end shows the whole block went back to
    // the heap.
    int64_t before = heap_memavail();
    void *p = nullptr;
    SaveScreen(3, 3, 35, 7, p);
    ASSERT_NE(p, nullptr);
    EXPECT_LT(heap_memavail(), before);
    // Draws over columns 1..60 and rows 1..20, which covers the whole saved rectangle; without it
    // the restore would have nothing to undo and the test would prove little.
    frbox(1, 1, 60, 20, 15, 0);
    RestoreScreen(3, 3, 35, 7, p);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(heap_memavail(), before);
    for (int i = 0; i < 5; ++i) {
        std::string a;
        for (int x = 1; x <= 90; ++x) a += static_cast<char>(attr(x, 4 + i));
        // Offset 3 with length 33 picks columns 4..36, the saved ones. The cells around them still
        // show the box drawn in between, so whole rows would not match.
        EXPECT_EQ(row(4 + i).substr(3, 33), rows[i].substr(3, 33));
        EXPECT_EQ(a.substr(3, 33), attrs[i].substr(3, 33));
    }
}

TEST_F(WindowUtils, EmptyRectangleAndFullHeapSaveNothing) {
    // Starts as a non-null value so that the check below shows SaveScreen itself cleared the
    // pointer. The rectangle is empty because its right column 4 lies left of its left column 5.
    void *p = reinterpret_cast<void *>(1);
    SaveScreen(5, 5, 4, 5, p);
    EXPECT_EQ(p, nullptr);
    RestoreScreen(5, 5, 4, 5, p); // nothing to put back, nothing to release
    reset(5760);
    std::vector<void *> filler;
    while (void *block = heap_alloc(8)) filler.push_back(block);
    // The loop above ended when not even 8 bytes could be had, while these 11 by 11 cells need
    // 242.
    SaveScreen(0, 0, 10, 10, p);
    EXPECT_EQ(p, nullptr);
    for (void *block : filler) heap_free(block, 8);
}

TEST_F(WindowUtils, FrameDrawsCornersThenSides) {
    // The smallest frame with four separate corners: at 2 by 2 no cell is left for a side.
    Frame(1, 1, 2, 2, 15, 0);
    EXPECT_EQ(text_at(1, 1, 2), "\xDA\xBF");
    EXPECT_EQ(text_at(1, 2, 2), "\xC0\xD9");
    EXPECT_EQ(attr(1, 1), 0x0F);

    // A one-row frame: the bottom corners overwrite the top ones.
    Frame(10, 5, 14, 5, 7, 1);
    EXPECT_EQ(text_at(10, 5, 5), "\xC0\xC4\xC4\xC4\xD9");
    // The attribute holds the background in the high four bits and the foreground in the low four,
    // so colour 7 on 1 reads 0x17.
    EXPECT_EQ(attr(12, 5), 0x17);

    frbox(20, 10, 25, 13, 15, 0);
    EXPECT_EQ(text_at(20, 10, 6), "\xDA\xC4\xC4\xC4\xC4\xBF");
    EXPECT_EQ(text_at(20, 11, 6), "\xB3\xDB\xDB\xDB\xDB\xB3");
    // The inside is filled with solid blocks in colour 0 on 0, so it looks black although the
    // characters are not blanks.
    EXPECT_EQ(attr(21, 11), 0x00);
    EXPECT_EQ(text_at(20, 13, 6), "\xC0\xC4\xC4\xC4\xC4\xD9");
}

TEST_F(WindowUtils, BoxColours) {
    box(3, 3, 5, 4, 7);
    EXPECT_EQ(text_at(3, 4, 3), "\xDB\xDB\xDB");
    // The one colour given is the foreground; the background comes out as 3, hence 0x37.
    EXPECT_EQ(attr(3, 3), 0x37);
    EXPECT_EQ(attr(5, 4), 0x37);
    EXPECT_NE(attr(6, 4), 0x37);
}

TEST_F(WindowUtils, TextxyLeavesCursorBehind) {
    textxy(7, 9, "Path:", 7, 0);
    EXPECT_EQ(text_at(7, 9, 5), "Path:");
    // The cursor stops on the cell after the last character: column 7 plus five characters is 12.
    EXPECT_EQ(cursor(), std::make_pair(12, 9));
}

struct EditCase {
    const char *name;
    const char *start;
    int width;
    const char *keys;
    bool enter;
    const char *want;
};

TEST_F(WindowUtils, InputTextTable) {
    // Editing starts behind the existing text. In the full field of width 3, a, b and c fill it, d
    // replaces c and e replaces d, which leaves abe. Inserting x at the front of abc moves the
    // rest right and drops the c.
    const EditCase cases[] = {
        {"esc at once", "*.ins", 12, "esc", false, "*.ins"},
        {"append", "*.ins", 12, "x enter", true, "*.insx"},
        {"backspace at end", "*.vm*", 12, "backspace enter", true, "*.vm"},
        {"backspace at position 1", "ab", 12, "left left backspace enter", true, "ab"},
        {"insert in the middle", "ac", 12, "left b enter", true, "abc"},
        {"delete under cursor", "abc", 12, "left left del enter", true, "ac"},
        {"right at the end stays", "abc", 3, "right right d enter", true, "abd"},
        {"full field overwrites last", "", 3, "a b c d e enter", true, "abe"},
        {"insert pushes last out", "abc", 3, "left left left x enter", true, "xab"},
        {"esc keeps the edit", "abc", 12, "backspace esc", false, "ab"},
        {"trailing blanks trimmed", "ab  ", 12, "enter", true, "ab"},
    };
    for (const EditCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string s = c.start;
        keys(c.keys);
        // The result tells only how the editor was left, true for Enter and false for Esc; the
        // string takes the edited text either way.
        EXPECT_EQ(InputText(21, 5, s, c.width, 15, 1), c.enter);
        EXPECT_EQ(s, c.want);
        // A key left over would mean that the editor returned before the end of the case.
        EXPECT_TRUE(keys_used());
    }
}

TEST_F(WindowUtils, InputTextShowsFieldWithCursorAfterText) {
    std::string s = "*.ins";
    keys("esc");
    EXPECT_FALSE(InputText(21, 5, s, 12, 15, 1));
    EXPECT_EQ(text_at(21, 5, 12), "*.ins       ");
    // Column 32 is the last of the twelve starting at 21, so the colours must reach the padding
    // too.
    EXPECT_EQ(attr(32, 5), 0x1F);
    EXPECT_EQ(cursor(), std::make_pair(26, 5));
}

TEST_F(WindowUtils, PropGadTable) {
    struct Case {
        int sy, shg;
        int first, last; // rows of the bar
    } cases[] = {{0, 20, 3, 5}, {13, 20, 7, 9}, {0, 5, 3, 9},
                 {0, 7, 3, 9},  {0, 1, 3, 9},   {6, 13, 6, 9}};
    // The track has 7 rows. With 20 lines the bar takes 3 of them, at the top for sy 0 and at the
    // bottom for sy 13, where 13 + 7 = 20. With 7 lines or fewer it fills the track.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "sy " << c.sy << " shg " << c.shg);
        PutPropGad(39, 3, 39, 9, c.sy, c.shg, 7);
        for (int y = 3; y <= 9; ++y) {
            bool bar = y >= c.first && y <= c.last;
            EXPECT_EQ(chr(39, y), bar ? 0xDB : 0xB0) << "row " << y;
            EXPECT_EQ(attr(39, y), bar ? 0x7F : 0x07) << "row " << y;
        }
    }
}
} // namespace
