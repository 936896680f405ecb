// The 90-column mode, its glyphs, and the fast writers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "editor/main_program.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/vga.h"
#include "screen/help_pages.h"
#include "screen/text_mode.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

namespace {
// Checks the 90-column text mode by reading back what the mode setup and the writers leave in the
// machine: the BIOS data area, the VGA geometry, glyphs and palette, the cursor and the screen
// memory. SetUp goes through mode 3 into inittextmode90 before each test of the fixture, so a test
// may leave another mode behind. Rows and columns are counted from 0 here, and a cell is two
// bytes, the character and then its attribute. The Writers cases reuse the fixture with a table of
// start and end positions.
class TextMode : public testing::Test {
  protected:
    // Runs once per test suite, not per test; Writers inherits it, so the machine start is called
    // again for that suite.
    static void SetUpTestSuite() { start_headless_machine(true); }
    void SetUp() override {
        bios_set_video_mode(3);
        inittextmode90();
        // 0x1E is yellow on blue; the Writers test expects this value in the attribute byte of
        // each cell written.
        TextAttr = 0x1E;
    }
    static char at(int row, int col) {
        return static_cast<char>(screen_memory()[mal180(static_cast<uint16_t>(row)) + 2 * col]);
    }
    static std::pair<int, int> cursor() {
        int r = 0, c = 0;
        bios_get_cursor(0, r, c);
        return {r, c};
    }
};

TEST_F(TextMode, NinetyByThirtyWithTheBarGlyphs) {
    EXPECT_EQ(bda_word(0x4A), 90);
    // The page size in bytes: 90 columns * 30 rows * 2 bytes = 5400. The byte at 0x84 holds the
    // number of rows less one, hence 29.
    EXPECT_EQ(bda_word(0x4C), 5400);
    EXPECT_EQ(bios_data_area()[0x84], 29);
    VgaGeometry g = vga_geometry();
    EXPECT_EQ(g.columns, 90);
    EXPECT_EQ(g.rows, 30);
    EXPECT_EQ(g.width_px, 720);
    EXPECT_EQ(g.height_px, 480);
    // Code 247 is bar 7: seven empty rows on top, then the seven left pixels lit.
    const uint8_t *glyph = vga_glyph(247);
    for (int row = 0; row < 16; ++row) EXPECT_EQ(glyph[row], row < 7 ? 0x00 : 0xFE) << row;
    // The two ends of the bar range: 240 is lit from the top row, while 255 leaves fifteen rows
    // empty and lights only row 15.
    EXPECT_EQ(vga_glyph(240)[0], 0xFE);
    EXPECT_EQ(vga_glyph(255)[14], 0x00);
    EXPECT_EQ(vga_glyph(255)[15], 0xFE);
}

TEST_F(TextMode, DebugDisplayShowsThirtyTwoRowsAndBack) {
    // The flag is a global that SetUp does not reset, so it is cleared here to make the first call
    // the one that switches the display on. 32 rows of 15 lines fill the same 480 lines as 30 rows
    // of 16.
    debug = false;
    Debugger();
    EXPECT_TRUE(debug);
    EXPECT_EQ(vga_geometry().rows, 32);
    EXPECT_EQ(vga_geometry().cell_height, 15);
    Debugger();
    EXPECT_EQ(vga_geometry().rows, 30);
}

TEST_F(TextMode, EightyColumnModeRestoresTheStandardFont) {
    uint8_t bar[16];
    // The bar is copied byte by byte, so the comparison below has the old shape even if the mode
    // change rewrites the bytes behind the pointer. One differing row is enough to pass.
    for (int i = 0; i < 16; ++i) bar[i] = vga_glyph(247)[i];
    inittextmode80();
    EXPECT_EQ(bda_word(0x4A), 80);
    EXPECT_EQ(vga_geometry().columns, 80);
    EXPECT_EQ(vga_geometry().rows, 25);
    bool same = true;
    for (int i = 0; i < 16; ++i) same = same && vga_glyph(247)[i] == bar[i];
    EXPECT_FALSE(same);
}

TEST_F(TextMode, InitColorsMakesMagentaDarkBlue) {
    init_colors();
    uint8_t r, g, b;
    vga_dac(5, r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 25);
}

// One call of a writer: where the cursor starts, what is written, and where the cursor must stand
// afterwards. With newline set, mywriteln is used in place of mywrite.
struct WriteCase {
    const char *name;
    bool newline;
    int row, col;
    std::string text;
    int end_row, end_col;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of WriteCase; it
// makes a failure show the case name instead of raw bytes.
void PrintTo(const WriteCase &w, std::ostream *os) {
    *os << w.name;
}

class Writers : public TextMode, public testing::WithParamInterface<WriteCase> {};

TEST_P(Writers, WrapAtColumnNinetyAndMoveTheCursor) {
    const WriteCase &w = GetParam();
    bios_set_cursor(0, w.row, w.col);
    if (w.newline)
        mywriteln(w.text);
    else
        mywrite(w.text);
    EXPECT_EQ(cursor(), std::make_pair(w.end_row, w.end_col));
    // Walks the cells the text should fill, wrapping by its own count. For "wraps", a and b land
    // in columns 88 and 89 of row 2, c in column 0 of row 3, and the cursor ends at 3,1.
    int r = w.row, c = w.col;
    for (char expected : w.text) {
        EXPECT_EQ(at(r, c), expected) << "at " << r << "," << c;
        EXPECT_EQ(screen_memory()[mal180(static_cast<uint16_t>(r)) + 2 * c + 1], 0x1E);
        if (++c == 90) {
            c = 0;
            ++r;
        }
    }
}

// In "line_wraps" five digits fill columns 85 to 89 of row 5, five go to row 6, and the line end
// moves the cursor to 7,0. The names become parts of test names, so they must be unique and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Writers,
                         testing::Values(WriteCase{"wraps", false, 2, 88, "abc", 3, 1},
                                         WriteCase{"line", true, 5, 10, "abc", 6, 0},
                                         WriteCase{"line_wraps", true, 5, 85, "0123456789", 7, 0},
                                         WriteCase{"control_as_glyph", false, 0, 0, "\a\n", 0, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TextMode, EmptyWriteChangesNothing) {
    bios_set_cursor(0, 4, 7);
    // Byte 14 of the row is column 7, the cell under the cursor, where a stray write would show
    // first.
    screen_memory()[mal180(4) + 14] = 'x';
    mywrite("");
    EXPECT_EQ(cursor(), std::make_pair(4, 7));
    EXPECT_EQ(at(4, 7), 'x');
}

// The command summary of the third help page, character for character inside the frame.
TEST_F(TextMode, HelpPageThreeListsEveryCommand) {
    const char *const rows[] = {
        " Command summary:",
        "\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF",
        "   0 - Normal play or Arpeggio             0xy : x-first halfnote add, y-second",
        "   1 - Slide Up                            1xx : upspeed",
        "   2 - Slide Down                          2xx : downspeed",
        "   3 - Tone Portamento                     3xx : up/down speed",
        "   4 - Vibrato                             4xy : x-speed,   y-depth",
        "   5 - Tone Portamento + Volume Slide      5xy : x-upspeed, y-downspeed",
        "   6 - Vibrato + Volume Slide              6xy : x-upspeed, y-downspeed",
        "   7 - NOT USED                            (Amiga: Tremolo)",
        "   8 - Release Sustaining Sound",
        "   9 - NOT USED / Internal use only!       DO >>NOT<< USE THIS COMMAND",
        "   A - VolumeSlide                         Axy : x-upspeed, y-downspeed",
        "   B - Position Jump                       Bxx : songposition",
        "   C - Set Volume                          Cxx : volume, 00-40",
        "   D - Pattern Break                       Dxx : break position in next patt",
        "   E - NOT USED / Internal use only!       DO >>NOT<< USE THIS COMMAND",
        "   F - Set Speed                           Fxx : speed (00-1F) / tempo (42-FF)",
    };
    bios_set_cursor(0, 0, 0);
    p3();
    // Covers the inside of the frame, columns 1 to 88. The 18 texts belong on rows 5 to 22, and
    // the other rows must be blank. The 18 is the length of the table above and has to change with
    // it.
    for (int r = 3; r < 28; ++r) {
        std::string inside;
        for (int c = 1; c < 89; ++c) inside += at(r, c);
        std::string want = r >= 5 && r - 5 < 18 ? rows[r - 5] : "";
        want.resize(88, ' ');
        EXPECT_EQ(inside, want) << "row " << r + 1;
    }
}

// The fourth page, our own, lists our keys with their colons in column 20, as the other
// pages align theirs.
TEST_F(TextMode, HelpPageFourListsOurOwnKeys) {
    bios_set_cursor(0, 0, 0);
    p4();
    // Takes a screen row counted from 1, unlike at(), and returns all 90 characters.
    auto row = [&](int r) {
        std::string s;
        for (int c = 0; c < 90; ++c) s += at(r - 1, c);
        return s;
    };
    EXPECT_EQ(row(2).substr(80, 6), "Page 4");
    EXPECT_EQ(row(29).substr(74, 7), "Page Up");
    const char *const keys[] = {
        "Control Z:", "Control Y:",     "Control Backspace:", "Alt X:",     "Alt Enter:", "Alt V:",
        "Alt G:",     "Click a scope:", "Shift F9:",          "Shift F10:", "Alt B:",     "Alt K:"};
    for (const char *k : keys) {
        SCOPED_TRACE(k);
        bool found = false;
        for (int r = 4; r <= 28 && !found; ++r) {
            size_t at_colon = row(r).find(k);
            // The start index plus the length gives the colon's column counted from 1. "Alt X:"
            // has six characters, so it must start at index 14.
            found = at_colon != std::string::npos && at_colon + std::strlen(k) == 20;
        }
        EXPECT_TRUE(found);
    }
    // The corners of the frame, in the first and the last cell of the screen.
    EXPECT_EQ(row(1)[0], '\xDA');
    EXPECT_EQ(row(30)[89], '\xD9');
}

// 180 is 90 columns of two bytes. Forty rows go beyond the 32 of the debug display, and no machine
// is needed.
TEST(Mal180, IsTheRowOffset) {
    for (uint16_t r = 0; r < 40; ++r) EXPECT_EQ(mal180(r), 180 * r);
}
} // namespace
