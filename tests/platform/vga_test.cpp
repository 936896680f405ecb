// The VGA model: geometry from the registers, the attribute controller, DAC, cursor, font.
#include "platform/headless/screen_dump.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/start/start.h"
#include "platform/vga.h"
#include "platform/window/text_render.h"

#include <gtest/gtest.h>

namespace {
// The 90 x 30 register set of the tracker's text mode.
constexpr uint8_t kCrtc90[25] = {0x6D, 0x59, 0x5A, 0x90, 0x60, 0x8B, 0x0B, 0x3E, 0x00,
                                 0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0xEA, 0xAC,
                                 0xDF, 0x2D, 0x1F, 0xE7, 0x04, 0xA3, 0xFF};

// Sets 8-dot characters and the sync polarities of 480 lines while the sequencer is held in reset,
// then loads the CRTC. The table gives 0x59 + 1 = 90 columns and a stride of 0x2D * 4 = 180 bytes;
// display end 0xDF with bit 8 from register 07h is 479, so 480 lines of 16-line cells make 30
// rows.
void program_90x30() {
    port_out(0x3C4, 0);
    port_out(0x3C5, 1);
    port_out(0x3C4, 1);
    uint8_t clocking = port_in(0x3C5);
    port_out(0x3C5, clocking | 1);
    port_out(0x3C2, port_in(0x3CC) | 0xC0);
    port_out(0x3C4, 0);
    port_out(0x3C5, 3);
    // Bit 7 of register 11h locks registers 0 to 7, so it is cleared first. The table's own 0xAC
    // sets it again, which does no harm because the loop has written 0 to 7 by then.
    port_out(0x3D4, 0x11);
    uint8_t v = port_in(0x3D5);
    port_out(0x3D5, v & 0x7F);
    for (int i = 0; i < 25; ++i) {
        port_out(0x3D4, static_cast<uint8_t>(i));
        port_out(0x3D5, kCrtc90[i]);
    }
}

// Port 3C0h takes index and data in turn, and reading 3DAh makes the next write an index. The
// closing 0x20 gives the palette back to the display but leaves the port expecting data, so each
// call must start with that read.
void attribute_write(uint8_t index, uint8_t value) {
    port_in(0x3DA);
    port_out(0x3C0, index);
    port_out(0x3C0, value);
    port_out(0x3C0, 0x20);
}
} // namespace

TEST(Vga, Mode3Is80x25With9PixelCells) {
    machine_reset();
    VgaGeometry g = vga_geometry();
    EXPECT_EQ(g.columns, 80);
    EXPECT_EQ(g.rows, 25);
    EXPECT_EQ(g.cell_height, 16);
    EXPECT_EQ(g.char_width, 9);
    EXPECT_EQ(g.width_px, 720);
    EXPECT_EQ(g.height_px, 400);
    EXPECT_EQ(bda_word(0x4A), 80);
    // The BIOS keeps the number of rows less one here.
    EXPECT_EQ(bios_data_area()[0x84], 24);
    EXPECT_EQ(vga_text_memory()[0], 0x20);
    EXPECT_EQ(vga_text_memory()[1], 0x07);
}

TEST(Vga, TrackerRegistersGive90x30AndFifteenLineCellsGive32Rows) {
    machine_reset();
    program_90x30();
    VgaGeometry g = vga_geometry();
    EXPECT_EQ(g.columns, 90);
    EXPECT_EQ(g.rows, 30);
    EXPECT_EQ(g.char_width, 8);
    EXPECT_EQ(g.width_px, 720);
    EXPECT_EQ(g.height_px, 480);
    EXPECT_EQ(vga_row_stride(), 180);
    port_out(0x3D4, 9);
    uint8_t v = port_in(0x3D5);
    // The low five bits hold the cell height less one; the upper three have other uses and are
    // kept. 480 / 15 gives the 32 rows.
    port_out(0x3D5, static_cast<uint8_t>((v & 0xE0) | 14));
    g = vga_geometry();
    EXPECT_EQ(g.cell_height, 15);
    EXPECT_EQ(g.rows, 32);
}

TEST(Vga, ProtectedCrtcRegistersIgnoreWrites) {
    machine_reset(); // mode 3 leaves register 11h with bit 7 set
    port_out(0x3D4, 1);
    // If this write were taken, the screen would have 90 columns.
    port_out(0x3D5, 0x59);
    EXPECT_EQ(vga_geometry().columns, 80);
}

TEST(Vga, OverscanThroughTheAttributeFlipFlop) {
    machine_reset();
    attribute_write(0x11, 1);
    EXPECT_EQ(vga_overscan(), 1);
    // A stray data write leaves the flip-flop on data; reading 3DAh brings it back.
    port_out(0x3C0, 0x11);
    port_in(0x3DA);
    port_out(0x3C0, 0x11);
    port_out(0x3C0, 0);
    EXPECT_EQ(vga_overscan(), 0);
}

TEST(Vga, StatusPortShowsBlankingThatAWaitLoopCanSee) {
    machine_reset();
    // The first loop leaves any blanking in progress and the second waits for the next to begin.
    // They share one count, so a bit that never changes fails the test instead of hanging it.
    int reads = 0;
    while ((port_in(0x3DA) & 1) != 0 && reads < 100000) ++reads;
    while ((port_in(0x3DA) & 1) == 0 && reads < 100000) ++reads;
    EXPECT_LT(reads, 100); // within a scan line
}

TEST(Vga, DacWritesAndDefaultColours) {
    machine_reset();
    uint8_t r, g, b;
    vga_dac(vga_color_dac_index(1), r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 42);
    // Plain dark yellow would be 42, 42, 0; halving the green makes it brown.
    vga_dac(vga_color_dac_index(6), r, g, b); // brown
    EXPECT_EQ(r, 42);
    EXPECT_EQ(g, 21);
    EXPECT_EQ(b, 0);
    vga_dac(vga_color_dac_index(15), r, g, b);
    EXPECT_EQ(r, 63);
    port_out(0x3C8, 5);
    port_out(0x3C9, 0);
    port_out(0x3C9, 0);
    port_out(0x3C9, 25);
    vga_dac(5, r, g, b);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 25);
}

TEST(Vga, CursorPositionAndShape) {
    machine_reset();
    bios_set_cursor(0, 3, 7);
    int row, col;
    bios_get_cursor(0, row, col);
    EXPECT_EQ(row, 3);
    EXPECT_EQ(col, 7);
    EXPECT_EQ(vga_cursor_offset(), 3 * 80 + 7);
    // Only the BIOS's column count changes, not the CRTC's. The cursor address must follow the
    // former: 19 * 90 + 8 = 1718, where 80 columns would give 1528.
    bda_set_word(0x4A, 90);
    bios_set_cursor(0, 19, 8);
    EXPECT_EQ(vga_cursor_offset(), 19 * 90 + 8);
    bios_set_cursor_shape(0x20, 0);
    int start, end;
    bool hidden;
    vga_cursor_shape(start, end, hidden);
    EXPECT_TRUE(hidden);
    bios_set_cursor_shape(13, 14);
    vga_cursor_shape(start, end, hidden);
    EXPECT_FALSE(hidden);
    EXPECT_EQ(start, 13);
    EXPECT_EQ(end, 14);
}

TEST(Vga, UserFontReplacesOnlyItsCodes) {
    machine_reset();
    uint8_t standard[256 * 16];
    // Every row of a standard glyph holds its own code, so one byte tells which glyph is loaded.
    for (int i = 0; i < 256 * 16; ++i) standard[i] = static_cast<uint8_t>(i / 16);
    vga_set_standard_font(standard);
    bios_set_video_mode(3);
    uint8_t bars[16 * 16];
    // Bar k has k blank rows above solid ones. Loaded from code 240, code 247 is bar 7: blank in
    // row 6, solid from row 7. The sixteen bars end exactly at code 255.
    for (int k = 0; k < 16; ++k)
        for (int r = 0; r < 16; ++r) bars[k * 16 + r] = r < k ? 0x00 : 0xFE;
    bios_load_user_font(bars, 16, 16, 240);
    EXPECT_EQ(vga_glyph(239)[0], 239);
    EXPECT_EQ(vga_glyph(240)[0], 0xFE);
    EXPECT_EQ(vga_glyph(247)[6], 0x00);
    EXPECT_EQ(vga_glyph(247)[7], 0xFE);
    EXPECT_EQ(vga_glyph(255)[14], 0x00);
    EXPECT_EQ(vga_glyph(255)[15], 0xFE);
    EXPECT_EQ(vga_geometry().rows, 25);
    // Back to mode 3: the standard glyphs again.
    bios_set_video_mode(3);
    EXPECT_EQ(vga_glyph(247)[7], 247);
    vga_set_standard_font(nullptr);
}

TEST(Vga, ExtremeRegisterValuesStayInsideTextMemory) {
    machine_reset();
    // Clearing the lock in 11h lets the writes to registers 01h and 07h below take effect.
    port_out(0x3D4, 0x11);
    port_out(0x3D5, 0x00);
    const uint8_t extremes[][4] = {// columns-1, max scan line, display end, offset
                                   {0xFF, 0x00, 0xFF, 0xFF},
                                   {0x00, 0x1F, 0x00, 0x00},
                                   {0xFF, 0x00, 0xFF, 0x00}};
    for (const auto &e : extremes) {
        const int regs[4] = {0x01, 0x09, 0x12, 0x13};
        for (int i = 0; i < 4; ++i) {
            port_out(0x3D4, static_cast<uint8_t>(regs[i]));
            port_out(0x3D5, e[i]);
        }
        port_out(0x3D4, 0x07);
        // With these bits the first case shows 0xFF + 256 + 512 + 1 = 1024 lines of one-line
        // cells. At 0xFF * 4 = 1020 bytes a row that is over a million bytes, so the row count has
        // to be cut to fit.
        port_out(0x3D5, 0x42); // display end bits 8 and 9
        VgaGeometry g = vga_geometry();
        EXPECT_GE(g.rows, 1);
        // One stride of slack allows a last row that starts inside text memory and runs past its
        // end.
        EXPECT_LE(static_cast<int64_t>(g.rows) * vga_row_stride(),
                  kTextMemorySize + vga_row_stride());
        std::string text = screen_dump_text();
        std::string attrs = screen_dump_attrs();
        EXPECT_FALSE(text.empty());
        TextPicture p;
        // In the one-column case this cursor lies far outside the screen, and drawing it must
        // still leave a picture of the exact size.
        bios_set_cursor(0, 200, 200);
        text_render(p, true);
        EXPECT_EQ(p.pixels.size(), static_cast<size_t>(g.width_px) * g.height_px);
    }
}
