// The arpeggio table editor: paging at both ends, entries begun by a digit or by Enter, undo
// and redo.
#include "instrument/arpeggio_editor.h"

#include "tests/support/keyed_editor.h"

using namespace vemo;

namespace {
using ArpeggioEditor = KeyedEditor;

std::string repeat(const std::string &key, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += key + " ";
    return s;
}

TEST_F(ArpeggioEditor, WindowAndFirstPage) {
    arpeggio[1] = 12;
    acommands[19] = 255;
    queue_keys("esc");
    edit_arp();
    EXPECT_EQ(row(2).substr(0, 28), "\xB3 Pos#  Command  \xABNote add \xB3");
    EXPECT_EQ(row(4).substr(0, 28), in_cp437("│   1       0        12    │"));
    EXPECT_EQ(row(22).substr(0, 28), in_cp437("│  19     255         0    │"));
    EXPECT_EQ(row(23).substr(10, 17), " Arpeggio Editor ");
    // The value column of line 1 is the cursor.
    EXPECT_EQ(attr(20, 4), 0x1F);
    EXPECT_EQ(attr(24, 4), 0x1F);
    EXPECT_EQ(attr(25, 4), 0x07);
    EXPECT_EQ(attr(10, 4), 0x07);
}

TEST(ArpeggioCursor, PagingStopsAtBothEnds) {
    ArpEditor e;
    cr_up(e);
    EXPECT_EQ(e.s, 1);
    EXPECT_EQ(e.p, 1);
    for (int i = 0; i < 18; ++i) cr_down(e);
    EXPECT_EQ(e.p, 19);
    EXPECT_EQ(e.s, 1);
    for (int i = 0; i < 300; ++i) cr_down(e);
    EXPECT_EQ(e.s, 237); // positions 237..255 shown
    EXPECT_EQ(e.p, 19);
    for (int i = 0; i < 18; ++i) cr_up(e);
    EXPECT_EQ(e.p, 1);
    cr_up(e);
    EXPECT_EQ(e.s, 236);
    cr_ugu(e);
    EXPECT_EQ(e.c, 1);
    cr_ugu(e);
    EXPECT_EQ(e.c, 2);
}

TEST_F(ArpeggioEditor, EveryOpeningStartsAtPositionOne) {
    queue_keys(repeat("down", 12) + "left esc");
    edit_arp();
    EXPECT_EQ(attr(10, 16), 0x1F);
    queue_keys(repeat("down", 8) + "esc");
    edit_arp();
    EXPECT_EQ(row(4).substr(2, 3), "  1");
    EXPECT_EQ(attr(20, 12), 0x1F);
    EXPECT_EQ(attr(10, 16), 0x07);
}

TEST_F(ArpeggioEditor, DigitStartsTheEntryAndEnterStartsEmpty) {
    // "7" then Enter on the value column of position 1.
    // On the command column of position 2: Enter, "300" is limited to 255.
    // Position 3: "4" then Esc keeps the old value.
    queue_keys("7 enter down left enter 3 0 0 enter down 4 esc esc");
    arpeggio[3] = 9;
    edit_arp();
    EXPECT_EQ(arpeggio[1], 7);
    EXPECT_EQ(acommands[2], 255);
    EXPECT_EQ(acommands[3], 0);
    EXPECT_EQ(arpeggio[3], 9);
    EXPECT_EQ(row(5).substr(9, 5), " 255 ");
}
// Ctrl+Z and Ctrl+Y undo and redo an entry, and enter nothing of their own.
TEST_F(ArpeggioEditor, CtrlZAndCtrlYUndoAndRedoAnEntry) {
    arpeggio[2] = 5;
    queue_keys("ctrl+z ctrl+y down 7 enter ctrl+z esc");
    edit_arp();
    EXPECT_EQ(arpeggio[2], 5);
    queue_keys("ctrl+y esc");
    edit_arp();
    EXPECT_EQ(arpeggio[2], 7);
    for (int p = 0; p < 256; ++p) {
        if (p == 2) continue;
        EXPECT_EQ(arpeggio[p] + acommands[p], 0) << p;
    }
}
} // namespace
