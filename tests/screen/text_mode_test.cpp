// The 90-column mode, its glyphs, and the fast writers.
#include <gtest/gtest.h>

#include <string>

#include "editor/main_program.h"
#include "platform/console.h"
#include "platform/platform.h"
#include "platform/vga.h"
#include "screen/text_mode.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

namespace {
// Each test begins from mode 3 and then the 90-column mode, so one that leaves 80 columns or
// another row count behind can't affect the next. The attribute 0x1E set here is what the writer
// cases look for in screen memory.
class TextMode : public testing::Test {
  protected:
    // Writers inherits this, so googletest runs it once for each of the two suites; it has to bear
    // a second call in one process.
    static void SetUpTestSuite() { start_headless_machine(true); }
    void SetUp() override {
        bios_set_video_mode(3);
        inittextmode90();
        TextAttr = 0x1E;
    }
    // Rows and columns count from 0. A cell is two bytes, character first and attribute after it,
    // hence 2 * col.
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
    // Page size in bytes: 90 columns x 30 rows x 2.
    EXPECT_EQ(bda_word(0x4C), 5400);
    // The BIOS keeps the row count less one here.
    EXPECT_EQ(bios_data_area()[0x84], 29);
    VgaGeometry g = vga_geometry();
    EXPECT_EQ(g.columns, 90);
    EXPECT_EQ(g.rows, 30);
    EXPECT_EQ(g.width_px, 720);
    EXPECT_EQ(g.height_px, 480);
    // Code 247 is bar 7: seven empty rows on top, then the seven left pixels lit.
    const uint8_t *glyph = vga_glyph(247);
    for (int row = 0; row < 16; ++row) EXPECT_EQ(glyph[row], row < 7 ? 0x00 : 0xFE) << row;
    // Code 240 + n leaves n rows empty: 240 is lit from the top row, 255 only in row 15.
    EXPECT_EQ(vga_glyph(240)[0], 0xFE);
    EXPECT_EQ(vga_glyph(255)[14], 0x00);
    EXPECT_EQ(vga_glyph(255)[15], 0xFE);
}

TEST_F(TextMode, DebugDisplayShowsThirtyTwoRowsAndBack) {
    // The flag is a global that Debugger() toggles, so it needs a known start.
    debug = false;
    Debugger();
    EXPECT_TRUE(debug);
    EXPECT_EQ(vga_geometry().rows, 32);
    // 32 rows of 15 lines fill the same 480 lines as 30 rows of 16.
    EXPECT_EQ(vga_geometry().cell_height, 15);
    Debugger();
    EXPECT_EQ(vga_geometry().rows, 30);
}

TEST_F(TextMode, EightyColumnModeRestoresTheStandardFont) {
    // Copied before the mode switch, so the comparison doesn't rest on what the pointer shows
    // afterwards.
    uint8_t bar[16];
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

struct WriteCase {
    const char *name;
    bool newline;
    int row, col;
    std::string text;
    int end_row, end_col;
};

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
    int r = w.row, c = w.col;
    // Follows the text cell by cell, going from column 89 to column 0 of the next row.
    for (char expected : w.text) {
        EXPECT_EQ(at(r, c), expected) << "at " << r << "," << c;
        EXPECT_EQ(screen_memory()[mal180(static_cast<uint16_t>(r)) + 2 * c + 1], 0x1E);
        if (++c == 90) {
            c = 0;
            ++r;
        }
    }
}

// In "line_wraps", 01234 fills columns 85 to 89 of row 5 and 56789 starts row 6; the line end then
// gives row 7, column 0.
INSTANTIATE_TEST_SUITE_P(Cases, Writers,
                         testing::Values(WriteCase{"wraps", false, 2, 88, "abc", 3, 1},
                                         WriteCase{"line", true, 5, 10, "abc", 6, 0},
                                         WriteCase{"line_wraps", true, 5, 85, "0123456789", 7, 0},
                                         WriteCase{"control_as_glyph", false, 0, 0, "\a\n", 0, 2}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(TextMode, EmptyWriteChangesNothing) {
    bios_set_cursor(0, 4, 7);
    // Offset 14 is the character byte of column 7, right under the cursor.
    screen_memory()[mal180(4) + 14] = 'x';
    mywrite("");
    EXPECT_EQ(cursor(), std::make_pair(4, 7));
    EXPECT_EQ(at(4, 7), 'x');
}

TEST(Mal180, IsTheRowOffset) {
    for (uint16_t r = 0; r < 40; ++r) EXPECT_EQ(mal180(r), 180 * r);
}
} // namespace
