// Text dumps of the visible screen.
#include "platform/headless/screen_dump.h"
#include "platform/machine/cp437.h"
#include "platform/vga.h"

namespace {
// Calls cell once for each visible cell, row by row, and lets it append its own text; the two
// dumps differ just in that callback.
template <typename Cell> std::string dump(Cell cell) {
    VgaGeometry g = vga_geometry();
    int stride = vga_row_stride();
    const uint8_t *mem = vga_text_memory();
    std::string out;
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.columns; ++c) {
            int offset = r * stride + 2 * c;
            // Row 1, column 3 with a stride of 160 is offset 166. A cell past the buffer counts as
            // two zeros, so each line keeps its full width.
            if (offset + 1 < kTextMemorySize)
                cell(out, mem[offset], mem[offset + 1]);
            else
                cell(out, 0, 0);
        }
        out += '\n';
    }
    return out;
}
} // namespace

std::string screen_dump_text() {
    return dump([](std::string &out, uint8_t ch, uint8_t) { cp437_append_utf8(out, ch); });
}

std::string screen_dump_attrs() {
    return dump([](std::string &out, uint8_t, uint8_t attr) {
        static const char hex[] = "0123456789ABCDEF";
        // 0x1F comes out as "1F".
        out += hex[attr >> 4];
        out += hex[attr & 15];
    });
}
