// The VGA registers behind the ports: sequencer (3C4h/3C5h), misc output (3C2h write, 3CCh
// read), CRT controller (3D4h/3D5h, registers 0..7 write-protected by bit 7 of 11h),
// attribute controller (3C0h with its address/data flip-flop, reset by reading 3DAh), DAC
// (3C7h/3C8h/3C9h), graphics controller (3CEh/3CFh, stored only), input status 1 (3DAh:
// display-disabled and vertical-retrace bits following machine time). The geometry the
// display shows is derived from the registers.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/vga.h"

#include <cstring>

namespace {
uint8_t g_seq[5];
uint8_t g_seq_index = 0;
uint8_t g_misc = 0x67;
uint8_t g_crtc[25];
uint8_t g_crtc_index = 0;
uint8_t g_attr[21];
uint8_t g_attr_index = 0;
bool g_attr_data_next = false; // the flip-flop: false = next 3C0h write is an address
uint8_t g_gc[9];
uint8_t g_gc_index = 0;
uint8_t g_dac[256][3];
uint8_t g_dac_write = 0, g_dac_read = 0;
int g_dac_write_part = 0, g_dac_read_part = 0;
uint8_t g_font[256 * 32];
// Only growth matters, not the value: a display compares it with the count it last saw to decide
// on a redraw. Index-register writes and graphics controller writes leave it alone.
uint64_t g_changes = 1;

// Indexed by CRTC register number. Entry 11h is 8Eh with bit 7 set, so after a load the port path
// already refuses most writes to registers 0..7 until a program clears that bit.
constexpr uint8_t kMode3Crtc[25] = {0x5F, 0x4F, 0x50, 0x82, 0x55, 0x81, 0xBF, 0x1F, 0x00,
                                    0x4F, 0x0D, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x9C, 0x8E,
                                    0x8F, 0x28, 0x1F, 0x96, 0xB9, 0xA3, 0xFF};
constexpr uint8_t kMode3Seq[5] = {0x03, 0x00, 0x03, 0x00, 0x02};
constexpr uint8_t kMode3Attr[21] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14,
                                    0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D,
                                    0x3E, 0x3F, 0x0C, 0x00, 0x0F, 0x08, 0x00};
constexpr uint8_t kMode3Gc[9] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};

// Line and frame timing of the 31.5 kHz modes, for the status bits.
constexpr int64_t kLineNs = 31778;
// 525 lines of 31778 ns make a frame of 16683450 ns, close to 60 frames a second.
constexpr int64_t kLinesPerFrame = 525;

void default_dac() {
    // The first 64 entries give the EGA colours (rgbRGB index bits); the rest are grey here.
    for (int i = 0; i < 256; ++i) {
        // The index wraps at 64, so the same 64 colours repeat through all 256 entries. Each
        // component adds 42 for its strong bit and 21 for its weak one: entry 14h (010100) gives
        // red 42, green 21, blue 0, which is brown.
        int k = i & 63;
        g_dac[i][0] = static_cast<uint8_t>(((k >> 2) & 1) * 42 + ((k >> 5) & 1) * 21);
        g_dac[i][1] = static_cast<uint8_t>(((k >> 1) & 1) * 42 + ((k >> 4) & 1) * 21);
        g_dac[i][2] = static_cast<uint8_t>((k & 1) * 42 + ((k >> 3) & 1) * 21);
    }
}

// Keeps no state: the beam position is the remainder of machine time within a frame. A loop
// polling 3DAh ends even on the virtual clock, because each port read moves time on by a
// microsecond.
uint8_t input_status() {
    int64_t t = machine_time_ns();
    int64_t frame = t % (kLineNs * kLinesPerFrame);
    int64_t line = frame / kLineNs;
    int64_t in_line = frame % kLineNs;
    bool vretrace = line >= 490 && line < 492;
    bool blank = line >= 480 || in_line >= kLineNs * 4 / 5;
    return static_cast<uint8_t>((blank ? 0x01 : 0) | (vretrace ? 0x08 : 0));
}
} // namespace

void vga_touch() {
    ++g_changes;
}
uint64_t vga_change_count() {
    return g_changes;
}

// Copies straight into the arrays, past the CRTC write protection. The font and the index
// registers stay as they were; vga_reset clears those itself.
void vga_load_mode3_registers() {
    std::memcpy(g_seq, kMode3Seq, sizeof g_seq);
    std::memcpy(g_crtc, kMode3Crtc, sizeof g_crtc);
    std::memcpy(g_attr, kMode3Attr, sizeof g_attr);
    std::memcpy(g_gc, kMode3Gc, sizeof g_gc);
    g_misc = 0x67;
    g_attr_data_next = false;
    default_dac();
    vga_touch();
}

void vga_reset() {
    vga_load_mode3_registers();
    std::memset(g_font, 0, sizeof g_font);
    g_seq_index = g_crtc_index = g_attr_index = g_gc_index = 0;
    g_dac_write = g_dac_read = 0;
    g_dac_write_part = g_dac_read_part = 0;
}

uint8_t vga_crtc(int index) {
    return index >= 0 && index < 25 ? g_crtc[index] : 0;
}
// Ignores the write protection of registers 0..7, which only the 3D5h port path checks.
void vga_set_crtc(int index, uint8_t value) {
    if (index < 0 || index >= 25) return;
    g_crtc[index] = value;
    vga_touch();
}
uint8_t vga_seq(int index) {
    return index >= 0 && index < 5 ? g_seq[index] : 0;
}
void vga_set_seq(int index, uint8_t value) {
    if (index < 0 || index >= 5) return;
    g_seq[index] = value;
    vga_touch();
}
void vga_set_misc(uint8_t value) {
    g_misc = value;
    vga_touch();
}
uint8_t vga_attr(int index) {
    return index >= 0 && index < 21 ? g_attr[index] : 0;
}
void vga_set_attr(int index, uint8_t value) {
    if (index < 0 || index >= 21) return;
    g_attr[index] = value;
    vga_touch();
}
void vga_set_dac(int index, uint8_t r, uint8_t g, uint8_t b) {
    g_dac[index & 0xFF][0] = r & 63;
    g_dac[index & 0xFF][1] = g & 63;
    g_dac[index & 0xFF][2] = b & 63;
    vga_touch();
}
// Writes through this pointer are not counted, so the caller has to call vga_touch after changing
// glyphs.
uint8_t *vga_font_ram() {
    return g_font;
}

void vga_port_out(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x3C0:
        if (!g_attr_data_next) {
            g_attr_index = value & 0x3F; // bit 5: palette address source
        } else if ((g_attr_index & 0x1F) < 21) {
            g_attr[g_attr_index & 0x1F] = value;
            vga_touch();
        }
        // Flips even when the index named no register and the data was dropped; otherwise the next
        // address byte would be taken as data.
        g_attr_data_next = !g_attr_data_next;
        break;
    case 0x3C2:
        vga_set_misc(value);
        break;
    case 0x3C4:
        g_seq_index = value;
        break;
    case 0x3C5:
        vga_set_seq(g_seq_index, value);
        break;
    case 0x3C7:
        g_dac_read = value;
        g_dac_read_part = 0;
        break;
    case 0x3C8:
        g_dac_write = value;
        g_dac_write_part = 0;
        break;
    case 0x3C9:
        // Takes effect one component at a time. After the third the index moves on by itself and
        // wraps from 255 to 0, so 768 writes in a row fill the whole table.
        g_dac[g_dac_write][g_dac_write_part] = value & 63;
        vga_touch();
        if (++g_dac_write_part == 3) {
            g_dac_write_part = 0;
            ++g_dac_write;
        }
        break;
    case 0x3CE:
        g_gc_index = value;
        break;
    case 0x3CF:
        if (g_gc_index < 9) g_gc[g_gc_index] = value;
        break;
    case 0x3D4:
        g_crtc_index = value;
        break;
    case 0x3D5:
        if (g_crtc_index >= 25) break;
        if (g_crtc_index <= 7 && (g_crtc[0x11] & 0x80)) {
            // Bit 4 of register 7, the line compare overflow bit, stays writable under protection
            // as on real hardware. With 1Fh stored, writing 00h gives 0Fh.
            if (g_crtc_index == 7) vga_set_crtc(7, (g_crtc[7] & ~0x10) | (value & 0x10));
            break;
        }
        vga_set_crtc(g_crtc_index, value);
        break;
    default:
        break;
    }
}

uint8_t vga_port_in(uint16_t port) {
    switch (port) {
    case 0x3C0:
        return g_attr_index;
    case 0x3C1:
        return (g_attr_index & 0x1F) < 21 ? g_attr[g_attr_index & 0x1F] : 0;
    case 0x3C4:
        return g_seq_index;
    case 0x3C5:
        return vga_seq(g_seq_index);
    case 0x3C7:
        return 0x03; // DAC in write mode
    case 0x3C8:
        return g_dac_write;
    case 0x3C9: {
        uint8_t v = g_dac[g_dac_read][g_dac_read_part];
        if (++g_dac_read_part == 3) {
            g_dac_read_part = 0;
            ++g_dac_read;
        }
        return v;
    }
    case 0x3CC:
        return g_misc;
    case 0x3CE:
        return g_gc_index;
    case 0x3CF:
        return g_gc_index < 9 ? g_gc[g_gc_index] : 0xFF;
    case 0x3D4:
        return g_crtc_index;
    case 0x3D5:
        return vga_crtc(g_crtc_index);
    case 0x3DA:
        g_attr_data_next = false;
        return input_status();
    default:
        return 0xFF;
    }
}

VgaGeometry vga_geometry() {
    VgaGeometry g{};
    g.columns = g_crtc[0x01] + 1;
    g.cell_height = (g_crtc[0x09] & 0x1F) + 1;
    // The last visible line has ten bits: eight in register 12h, bit 8 in bit 1 of register 7 and
    // bit 9 in its bit 6. Mode 3 has 8Fh and 1Fh, so 18Fh = 399, giving 400 lines and, with
    // 16-line cells, 25 rows.
    int lines = g_crtc[0x12] | ((g_crtc[0x07] & 0x02) << 7) | ((g_crtc[0x07] & 0x40) << 3);
    g.height_px = lines + 1;
    g.rows = g.height_px / g.cell_height;
    if (g.rows < 1) g.rows = 1;
    // Never show more cells than text memory holds.
    int stride = vga_row_stride();
    while (g.rows > 1 && g.rows * stride > kTextMemorySize) --g.rows;
    g.char_width = (g_seq[1] & 0x01) ? 8 : 9;
    g.width_px = g.columns * g.char_width;
    return g;
}

// In bytes, two per cell: 28h * 4 = 160 for 80 columns. A zero offset register falls back to the
// visible width, so the result is always positive.
int vga_row_stride() {
    int stride = g_crtc[0x13] * 4;
    return stride > 0 ? stride : (g_crtc[0x01] + 1) * 2;
}

uint8_t vga_overscan() {
    return g_attr[0x11];
}

void vga_dac(int index, uint8_t &r, uint8_t &g, uint8_t &b) {
    r = g_dac[index & 0xFF][0];
    g = g_dac[index & 0xFF][1];
    b = g_dac[index & 0xFF][2];
}

// The colour goes through the attribute palette, then the colour select register supplies DAC
// index bits 6 and 7. With bit 7 of the mode register set, it replaces bits 4 and 5 as well. In
// mode 3, colour 6 maps to 14h.
int vga_color_dac_index(int color) {
    uint8_t pal = g_attr[color & 0x0F] & 0x3F;
    uint8_t select = g_attr[0x14];
    int index = pal | ((select & 0x0C) << 4);
    if (g_attr[0x10] & 0x80) index = (index & 0xCF) | ((select & 0x03) << 4);
    return index;
}

bool vga_blink_enabled() {
    return (g_attr[0x10] & 0x08) != 0;
}

// Counted in cells from the display start, not bytes. It can be negative or past the last row when
// the cursor lies outside the displayed part, so callers must check the range.
int vga_cursor_offset() {
    return (g_crtc[0x0E] << 8 | g_crtc[0x0F]) - (g_crtc[0x0C] << 8 | g_crtc[0x0D]);
}

void vga_cursor_shape(int &start, int &end, bool &hidden) {
    start = g_crtc[0x0A] & 0x1F;
    end = g_crtc[0x0B] & 0x1F;
    hidden = (g_crtc[0x0A] & 0x20) != 0;
}

// Points into the live font memory, 32 bytes per glyph whatever the cell height, so later font
// loads show through it.
const uint8_t *vga_glyph(uint8_t code) {
    return &g_font[code * 32];
}
