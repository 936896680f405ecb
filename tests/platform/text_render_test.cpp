// Drawing the text screen into pixels as the VGA shows it.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/start/start.h"
#include "platform/vga.h"
#include "platform/window/text_render.h"

#include <gtest/gtest.h>

namespace {
// Alpha fills the top byte, then red, green and blue. The default DAC levels 0, 21, 42 and 63 come
// out as 00, 55, AA and FF, so blue (0, 0, 42) is 0000AA.
constexpr uint32_t kBlue = 0xFF0000AA, kYellow = 0xFFFFFF55, kBlack = 0xFF000000,
                   kGrey = 0xFFAAAAAA, kBrightBlue = 0xFF5555FF;

struct TextRenderTest : ::testing::Test {
    uint8_t font[256 * 16];
    void SetUp() override {
        // Each glyph: its top row holds the code's bits, every other row 0x81 (both edges).
        for (int c = 0; c < 256; ++c)
            for (int r = 0; r < 16; ++r) font[c * 16 + r] = r == 0 ? c : 0x81;
        // The font goes in before the reset, so that mode 3 comes up with these glyphs.
        vga_set_standard_font(font);
        machine_reset();
    }
    void TearDown() override { vga_set_standard_font(nullptr); }
    // A cell is two bytes, the code and then its attribute, and the stride counts bytes: with 160
    // bytes a row, column 5 of row 2 lies at 2 * 160 + 10 = 330. Nothing checks the range.
    void put(int col, int row, uint8_t c, uint8_t a) {
        int o = row * vga_row_stride() + 2 * col;
        vga_text_memory()[o] = c;
        vga_text_memory()[o + 1] = a;
    }
};

uint32_t px(const TextPicture &p, int x, int y) {
    return p.pixels[y * p.width + x];
}
} // namespace

TEST_F(TextRenderTest, GlyphBitsInForegroundOverBackground) {
    put(0, 0, 0xA5, 0x1E); // 10100101
    TextPicture p;
    text_render(p, false);
    EXPECT_EQ(p.width, 720);
    EXPECT_EQ(p.height, 400);
    // The glyph's top row is its code, with bit 7 leftmost. Attribute 0x1E gives foreground 14
    // (yellow) on background 1 (blue).
    const uint32_t row0[9] = {kYellow, kBlue, kYellow, kBlue, kBlue,
                              kYellow, kBlue, kYellow, kBlue};
    for (int x = 0; x < 9; ++x) EXPECT_EQ(px(p, x, 0), row0[x]) << x;
    // Row 5 is 0x81, so column 7 is lit: a ninth column copied from it would be yellow too.
    EXPECT_EQ(px(p, 0, 5), kYellow);
    EXPECT_EQ(px(p, 7, 5), kYellow);
    EXPECT_EQ(px(p, 8, 5), kBlue); // the 9th column is background for ordinary codes
}

TEST_F(TextRenderTest, LineGraphicsRepeatTheEighthColumnInTheNinth) {
    put(1, 0, 0xC4, 0x07);
    TextPicture p;
    text_render(p, false);
    // Column 1 starts at x = 9. Row 5 is used because 0x81 lights the eighth column; the top row,
    // 0xC4, has that bit clear and could not show the copy.
    EXPECT_EQ(px(p, 9 + 7, 5), kGrey);
    EXPECT_EQ(px(p, 9 + 8, 5), kGrey);
}

TEST_F(TextRenderTest, BrightBackgroundWithoutBlinkingAndDarkWithIt) {
    put(0, 0, 0x00, 0x90); // background 9: bright blue, or blinking blue
    TextPicture p;
    text_render(p, false);
    // Pixel 3 is clear in 0x81, so only the background shows. With blinking on, bit 7 leaves the
    // colour and 9 becomes 1.
    EXPECT_EQ(px(p, 3, 3), kBlue); // mode 3 has blinking on: bit 7 blinks (not drawn)
    bios_set_blink(false);
    text_render(p, false);
    EXPECT_EQ(px(p, 3, 3), kBrightBlue);
    bios_set_blink(true);
    text_render(p, false);
    EXPECT_EQ(px(p, 3, 3), kBlue);
}

TEST_F(TextRenderTest, CursorLinesFromTheCrtcInTheCellsForeground) {
    put(5, 2, ' ', 0x0E);
    bios_set_cursor(0, 2, 5);
    bios_set_cursor_shape(13, 14);
    TextPicture p;
    text_render(p, true);
    // The cell's corner is (45, 32). A space still has 0x81 in its lower rows here, so x + 3 turns
    // yellow only through the cursor, while x + 8 shows that the cursor covers the ninth column.
    int x = 5 * 9, y = 2 * 16;
    EXPECT_EQ(px(p, x + 3, y + 12), kBlack);
    EXPECT_EQ(px(p, x + 3, y + 13), kYellow);
    EXPECT_EQ(px(p, x + 8, y + 14), kYellow);
    EXPECT_EQ(px(p, x + 3, y + 15), kBlack);
    text_render(p, false); // the other blink phase
    EXPECT_EQ(px(p, x + 3, y + 13), kBlack);
    bios_set_cursor_shape(0x20 | 13, 14); // hidden
    text_render(p, true);
    EXPECT_EQ(px(p, x + 3, y + 13), kBlack);
}

TEST_F(TextRenderTest, PaletteAndDacDecideTheColours) {
    put(0, 0, 0xFF, 0x05);
    // One index write, then red, green and blue in turn. Blue 25 becomes 25 * 255 / 63, about 101
    // or 0x65.
    port_out(0x3C8, 5);
    port_out(0x3C9, 0);
    port_out(0x3C9, 0);
    port_out(0x3C9, 25);
    TextPicture p;
    text_render(p, false);
    EXPECT_EQ(px(p, 0, 0), 0xFF000065u); // 25 on the 0..63 scale
    EXPECT_EQ(text_render_dac_rgb(vga_overscan()), kBlack);
}

TEST_F(TextRenderTest, FingerprintChangesWithTextAndRegistersOnly) {
    uint64_t a = text_render_fingerprint();
    EXPECT_EQ(a, text_render_fingerprint());
    put(3, 3, 'x', 0x07);
    uint64_t b = text_render_fingerprint();
    EXPECT_NE(a, b);
    // Register 0Fh is the low byte of the cursor's address. Text memory stays as it was, so the
    // change must come from the register.
    port_out(0x3D4, 0x0F);
    port_out(0x3D5, 0x22); // cursor moves
    EXPECT_NE(b, text_render_fingerprint());
}

TEST_F(TextRenderTest, OnlyRowRedrawsOneRowAndKeepsTheRest) {
    put(0, 0, 0xFF, 0x07);
    TextPicture p;
    text_render(p, false);
    // Row 0 is cleared in memory but not redrawn; were it drawn again, its top left pixel would
    // turn black.
    put(0, 0, 0x00, 0x07);
    put(0, 1, 0xFF, 0x07);
    text_render(p, false, 1);
    EXPECT_EQ(px(p, 0, 0), kGrey);  // row 0 kept from before
    EXPECT_EQ(px(p, 0, 16), kGrey); // row 1 drawn anew
}
