// Rendering text memory into pixels.
#include "platform/window/text_render.h"
#include "platform/machine/machine_internal.h"
#include "platform/vga.h"

#include <cstring>

namespace {
// Widens a 6-bit DAC component by copying its top two bits into the low ones, so both ends of the
// range are kept: 63 gives 252 | 3 = 255, 32 gives 130, 0 stays 0.
uint8_t widen(uint8_t v) {
    return static_cast<uint8_t>((v << 2) | (v >> 4));
}
} // namespace

uint32_t text_render_dac_rgb(int index) {
    uint8_t r, g, b;
    vga_dac(index, r, g, b);
    return 0xFF000000u | uint32_t(widen(r)) << 16 | uint32_t(widen(g)) << 8 | widen(b);
}

uint64_t text_render_fingerprint() {
    VgaGeometry g = vga_geometry();
    // One row more than the geometry counts, because text_render also draws a partial last row.
    size_t bytes = static_cast<size_t>(g.rows + 1) * vga_row_stride();
    if (bytes > static_cast<size_t>(kTextMemorySize)) bytes = kTextMemorySize;
    // The loop reads whole 8-byte words, so the length is rounded down to keep the last read
    // inside the text memory.
    bytes &= ~size_t(7);
    // FNV-1a over the visible text memory, eight bytes at a time, then the register state.
    uint64_t h = 1469598103934665603ull;
    const uint8_t *mem = vga_text_memory();
    for (size_t i = 0; i < bytes; i += 8) {
        uint64_t w;
        std::memcpy(&w, mem + i, 8);
        h = (h ^ w) * 1099511628211ull;
    }
    // Whatever changes outside the text memory reaches the hash only through this count.
    h = (h ^ vga_change_count()) * 1099511628211ull;
    return h;
}

int text_render_cursor_row() {
    int cells_per_row = vga_row_stride() / 2;
    if (cells_per_row <= 0) return -1;
    int cursor = vga_cursor_offset();
    int row = cursor / cells_per_row;
    // Division truncates towards zero, so a cursor of -5 would land on row 0 without the sign
    // test. Row == rows is let through for the partial row at the bottom.
    return cursor >= 0 && row <= vga_geometry().rows ? row : -1;
}

void text_render(TextPicture &pic, bool cursor_on, int only_row) {
    VgaGeometry g = vga_geometry();
    // A single row can be redrawn only into a picture of the right size; otherwise the pixels are
    // allocated afresh and every row must be drawn.
    if (only_row < 0 || pic.width != g.width_px || pic.height != g.height_px) {
        only_row = -1;
        pic.width = g.width_px;
        pic.height = g.height_px;
        pic.pixels.assign(static_cast<size_t>(pic.width) * pic.height, 0xFF000000u);
    }
    uint32_t colors[16];
    for (int c = 0; c < 16; ++c) colors[c] = text_render_dac_rgb(vga_color_dac_index(c));
    bool blink = vga_blink_enabled();
    // Bit 2 of the attribute controller's mode register enables line graphics, which the ninth
    // column below depends on.
    bool line_graphics = (vga_attr(0x10) & 0x04) != 0;
    int stride = vga_row_stride();
    const uint8_t *mem = vga_text_memory();
    int cstart, cend;
    bool hidden;
    vga_cursor_shape(cstart, cend, hidden);
    int cursor = vga_cursor_offset();
    // Rounds up: 350 lines of 16-line cells give 365 / 16 = 22 rows, the last showing 14 lines.
    int rows_drawn = (g.height_px + g.cell_height - 1) / g.cell_height; // a partial last row too
    for (int r = 0; r < rows_drawn; ++r) {
        if (only_row >= 0 && r != only_row) continue;
        for (int c = 0; c < g.columns; ++c) {
            int offset = r * stride + 2 * c;
            if (offset + 1 >= kTextMemorySize) continue;
            uint8_t code = mem[offset], attr = mem[offset + 1];
            uint32_t fg = colors[attr & 15];
            // With blinking on, attribute bit 7 is no longer part of the background: 0x9F gives
            // background 1, otherwise 9.
            uint32_t bg = colors[blink ? (attr >> 4) & 7 : attr >> 4];
            const uint8_t *glyph = vga_glyph(code);
            bool is_cursor = cursor_on && !hidden && r * (stride / 2) + c == cursor;
            for (int y = 0; y < g.cell_height; ++y) {
                int py = r * g.cell_height + y;
                if (py >= pic.height) break;
                // At most 32 lines of a glyph are read; taller cells are filled up with
                // background.
                uint8_t bits = y < 32 ? glyph[y] : 0;
                bool cursor_line = is_cursor && cstart <= cend && y >= cstart && y <= cend;
                uint32_t *out = &pic.pixels[static_cast<size_t>(py) * pic.width + c * g.char_width];
                for (int x = 0; x < 8; ++x)
                    out[x] = (cursor_line || (bits & (0x80 >> x))) ? fg : bg;
                if (g.char_width == 9) {
                    // Codes C0h to DFh repeat their eighth pixel in the ninth column, so
                    // horizontal box lines join between cells.
                    bool ninth = line_graphics && code >= 0xC0 && code <= 0xDF && (bits & 1);
                    out[8] = (cursor_line || ninth) ? fg : bg;
                }
            }
        }
    }
}
