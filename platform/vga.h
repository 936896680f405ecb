#pragma once
// A small VGA model: text memory at B800h, the BIOS data area, the video BIOS services the
// program uses, and the registers behind the ports (sequencer, misc output, CRT controller,
// attribute controller, DAC). The picture is derived from what is programmed: columns from
// CRTC 01h, cell height from CRTC 09h, visible lines from the vertical display end, border
// colour from attribute register 11h, colours from the DAC. Blinking is off.
#include <cstdint>

constexpr int kTextMemorySize = 0x8000; // 32 KB of text memory
// Text memory, segment B800h offset 0: character, attribute, character, attribute...
uint8_t *vga_text_memory();
// The BIOS data area (segment 40h), 256 bytes: 4Ah columns (word), 4Ch page size (word),
// 84h rows - 1 (byte).
uint8_t *bios_data_area();
uint16_t bda_word(int offset);
void bda_set_word(int offset, uint16_t value);

// Video BIOS (INT 10h)
void bios_set_video_mode(int mode);                 // AH=00h; mode 3: 80x25, standard font, clear
void bios_set_cursor(int page, int row, int col);   // AH=02h
void bios_get_cursor(int page, int &row, int &col); // AH=03h
void bios_set_cursor_shape(int start, int end);     // AH=01h (start bit 5 = hidden)
// AX=1110h: load `count` glyphs of `height` bytes each into font block 0 from `first`, with
// mode recalculation (the cell height becomes `height`).
void bios_load_user_font(const uint8_t *glyphs, int count, int height, int first);
void bios_set_blink(bool blink); // AX=1003h

// The geometry the registers give now (what the display shows).
struct VgaGeometry {
    int columns;     // characters per row
    int rows;        // text rows visible
    int cell_height; // scan lines per character row
    int char_width;  // 8 or 9 pixels
    int width_px;    // columns * char_width
    int height_px;   // visible scan lines
};
VgaGeometry vga_geometry();
uint8_t vga_overscan();                                      // attribute register 11h
int vga_row_stride();                                        // bytes per text row (CRTC 13h * 4)
int vga_color_dac_index(int color);                          // DAC entry shown for colour 0..15
bool vga_blink_enabled();                                    // attribute bit 7 = blink (not drawn)
void vga_dac(int index, uint8_t &r, uint8_t &g, uint8_t &b); // 0..63 each
int vga_cursor_offset();                                     // CRTC 0Eh/0Fh cell index
void vga_cursor_shape(int &start, int &end, bool &hidden);   // CRTC 0Ah/0Bh
// Glyph row bits of a character code (bit 7 leftmost), from font RAM.
const uint8_t *vga_glyph(uint8_t code);
