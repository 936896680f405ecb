// The Crt-like console: window, wrapping, scrolling, standard output while no display is open.
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/platform.h"
#include "platform/start/start.h"
#include "platform/vga.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Each cell is two bytes, the character and then its attribute. x and y count from 0 here, while
// GotoXY and WhereX count from 1, so GotoXY(3, 2) is at(2, 1).
char at(int x, int y) {
    return static_cast<char>(vga_text_memory()[(y * 80 + x) * 2]);
}
uint8_t attr_at(int x, int y) {
    return vga_text_memory()[(y * 80 + x) * 2 + 1];
}

struct ConsoleTest : ::testing::Test {
    // The display must be open, or Write would go to standard output and leave text memory alone.
    void SetUp() override {
        machine_reset();
        display_open();
    }
    void TearDown() override { display_close(); }
};
} // namespace

TEST_F(ConsoleTest, WriteUsesTextAttrAndMovesTheCursor) {
    TextColor(15);
    TextBackground(1);
    GotoXY(3, 2);
    Write("Hi");
    EXPECT_EQ(at(2, 1), 'H');
    EXPECT_EQ(at(3, 1), 'i');
    // Background 1 in the high four bits, text colour 15 in the low four.
    EXPECT_EQ(attr_at(2, 1), 0x1F);
    EXPECT_EQ(WhereX(), 5);
    EXPECT_EQ(WhereY(), 2);
}

TEST_F(ConsoleTest, WindowWrapsAndScrollsInsideItself) {
    Window(11, 5, 15, 6); // 5 columns, 2 rows
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 1);
    Write("abcdefg");
    EXPECT_EQ(at(10, 4), 'a');
    EXPECT_EQ(at(14, 4), 'e');
    EXPECT_EQ(at(10, 5), 'f');
    // "abcde" fills the top row and "fg" wraps to the bottom one, so this line end has no row left
    // and scrolls.
    WriteLn();
    Write("xyz");
    // Scrolled: the second row moved up, the new text on the bottom row.
    EXPECT_EQ(at(10, 4), 'f');
    EXPECT_EQ(at(10, 5), 'x');
    EXPECT_EQ(at(9, 4), ' '); // outside the window: untouched
    EXPECT_EQ(WhereX(), 4);
}

TEST_F(ConsoleTest, ControlCharacters) {
    GotoXY(1, 1);
    // \b steps back onto b, which X replaces; \r returns to column 1, where Y replaces a. The
    // cursor is then on X.
    Write("ab\bX\rY");
    EXPECT_EQ(at(0, 0), 'Y');
    EXPECT_EQ(at(1, 0), 'X');
    Write("\x01");
    EXPECT_EQ(at(1, 0), '\x01'); // other control codes are glyphs
}

TEST_F(ConsoleTest, ClrScrFillsTheWindowWithTheAttribute) {
    TextBackground(4);
    Window(2, 2, 3, 3);
    ClrScr();
    // Background 4 over the text colour 7 that the reset left.
    EXPECT_EQ(attr_at(1, 1), 0x47);
    EXPECT_EQ(attr_at(0, 0), 0x07);
    EXPECT_EQ(attr_at(3, 3), 0x07);
}

TEST_F(ConsoleTest, InvalidWindowAndGotoAreIgnored) {
    // The right edge, 4, lies left of the left edge, 5.
    Window(5, 5, 4, 9);
    GotoXY(1, 1);
    EXPECT_EQ(WhereX(), 1);
    GotoXY(200, 1);
    EXPECT_EQ(WhereX(), 1);
}

TEST(ConsoleStdout, WritesGoToStandardOutputAsUtf8WhileNoDisplayIsOpen) {
    machine_reset();
    ::testing::internal::CaptureStdout();
    WriteLn("No Adlib present!");
    // Code page 437 line and block glyphs, three UTF-8 bytes each.
    Write("\xC4\xDB");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "No Adlib present!\n\xE2\x94\x80\xE2\x96\x88");
}

TEST(ConsoleDelay, LetsMachineTimePassAndTicksHappen) {
    machine_reset();
    uint64_t ticks = machine_tick_count();
    Delay(200);
    EXPECT_GE(machine_time_ns(), 200000000);
    // Ticks fall about every 54.9 ms, so the third comes near 165 ms and the fourth only near 220.
    EXPECT_EQ(machine_tick_count(), ticks + 3); // 18.2 ticks per second
}
