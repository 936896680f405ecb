/*
 * Switches between a 90 x 30 and an 80 x 25 text mode by programming the VGA registers, and writes
 * strings straight into text memory. Each switch also updates the BIOS data area, where other
 * screen code reads the row width. The writers start at the BIOS cursor, colour with TextAttr and
 * leave the cursor behind the text, so calls follow on from one another. They count in rows of 90
 * cells and so fit the 90-column mode.
 */
#include "screen/text_mode.h"

#include <array>

#include "platform/console.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace vemo {

const uint8_t crtcdata[25] = {0x6D, 0x59, 0x5A, 0x90, 0x60, 0x8B, 0x0B, 0x3E, 0x00,
                              0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0xEA, 0xAC,
                              0xDF, 0x2D, 0x1F, 0xE7, 0x04, 0xA3, 0xFF};

namespace {
// Glyph k: k empty rows at the top, then bars of the seven left pixels to the bottom.
constexpr std::array<uint8_t, 256> make_bar_glyphs() {
    std::array<uint8_t, 256> g{};
    for (int k = 0; k < 16; ++k)
        for (int row = 0; row < 16; ++row) g[16 * k + row] = row < k ? 0x00 : 0xFE;
    return g;
}
} // namespace

const std::array<uint8_t, 256> Redefine = make_bar_glyphs();

uint8_t *screen_memory() {
    return vga_text_memory();
}

void inittextmode90() {
    bios_load_user_font(Redefine.data(), chars_defined, 16, char_start);

    // The BIOS data must match the new mode: columns, bytes per page (90 * 30 * 2 = 5400) and the
    // number of the last row.
    bda_set_word(0x4A, breite);
    bda_set_word(0x4C, 5400);
    bios_data_area()[0x84] = 29;

    // The sequencer is held in reset while the character width goes to 8 dots and the sync
    // polarity to that of 480 lines (30 rows of 16). Interrupts stay off until it runs again.
    cli();
    port_out(0x3C4, 0x00);
    port_out(0x3C5, 0x01);
    port_out(0x3C4, 0x01);
    uint8_t clocking = port_in(0x3C5);
    port_out(0x3C5, clocking | 0x01);
    port_out(0x3C2, port_in(0x3CC) | 0xC0);
    port_out(0x3C4, 0x00);
    port_out(0x3C5, 0x03);
    sti();

    // Bit 7 of register 0x11 write-protects registers 0 to 7, so it is cleared before the table
    // goes in.
    port_out(0x3D4, 0x11);
    uint8_t protect = port_in(0x3D5);
    port_out(0x3D5, protect & 0x7F);
    for (int i = 0; i < 25; ++i) {
        port_out(0x3D4, static_cast<uint8_t>(i));
        port_out(0x3D5, crtcdata[i]);
    }

    // Reading 0x3DA makes the attribute controller take the next write to 0x3C0 as an index. The
    // last write, 0x20, turns the display back on.
    port_in(0x3DA);
    port_out(0x3C0, 0x13);
    port_out(0x3C0, 0x00);
    port_out(0x3C0, 0x20);

    bios_set_blink(false);
}

void inittextmode80() {
    bda_set_word(0x4A, 80);
    bda_set_word(0x4C, 4000);
    bios_data_area()[0x84] = 24;

    cli();
    port_out(0x3C4, 0x00);
    port_out(0x3C5, 0x01);
    port_out(0x3C4, 0x01);
    uint8_t clocking = port_in(0x3C5);
    port_out(0x3C5, clocking & 0xFE);
    port_out(0x3C2, (port_in(0x3CC) & 0x3F) | 0x40);
    port_out(0x3C4, 0x00);
    port_out(0x3C5, 0x03);
    sti();

    bios_set_video_mode(3);
}

void init_colors() {
    port_out(0x3C8, 5);
    port_out(0x3C9, 0);
    port_out(0x3C9, 0);
    port_out(0x3C9, 25);
}

void mywrite(std::string_view s) {
    int r = 0, c = 0;
    bios_get_cursor(0, r, c);
    if (!s.empty()) {
        uint8_t *screen = screen_memory();
        int offset = mal180(static_cast<uint16_t>(r)) + 2 * c;
        for (char ch : s) {
            // Text memory ends at 32 KB; what would fall past it is not shown anyway.
            if (offset >= 0 && offset + 1 < kTextMemorySize) {
                screen[offset] = static_cast<uint8_t>(ch);
                screen[offset + 1] = TextAttr;
            }
            offset += 2;
        }
    }
    c += static_cast<int>(s.size());
    // From column 85, ten characters end at 95, which becomes column 5 of the next row.
    while (c >= breite) {
        ++r;
        c -= breite;
    }
    bios_set_cursor(0, r, c);
}

void mywriteln(std::string_view s) {
    mywrite(s);
    int r = 0, c = 0;
    // The cursor is read again because mywrite may have wrapped: after exactly 90 characters from
    // column 0, one row stays blank.
    bios_get_cursor(0, r, c);
    bios_set_cursor(0, r + 1, 0);
}

} // namespace vemo
