// Text memory, the BIOS data area and the video BIOS services the program uses.
#include "platform/machine/machine_internal.h"
#include "platform/vga.h"

#include <cstring>

namespace {
// Models a colour text screen in plain arrays: character and attribute cells, plus a BIOS data
// area kept alongside the VGA registers. Setting a mode rewrites registers, font, cells and data
// area together; the cursor, font and blink services then update registers and data area side by
// side. Column count, page start and active page are read back from the data area, so changes made
// there move where the cursor lands.
uint8_t g_text[kTextMemorySize];
uint8_t g_bda[256];
uint8_t g_standard_font[256 * 16];
bool g_have_standard_font = false;

// Each 16-byte glyph goes to the top of a 32-byte slot: character 65 is copied from offset 1040 to
// 2080. With no standard font set, the font memory is left blank.
void load_standard_font() {
    uint8_t *font = vga_font_ram();
    std::memset(font, 0, 256 * 32);
    if (!g_have_standard_font) return;
    for (int c = 0; c < 256; ++c) std::memcpy(font + c * 32, g_standard_font + c * 16, 16);
}

int active_columns() {
    int cols = bda_word(0x4A);
    return cols > 0 ? cols : 80;
}
} // namespace

uint8_t *vga_text_memory() {
    return g_text;
}
uint8_t *bios_data_area() {
    return g_bda;
}
uint16_t bda_word(int offset) {
    // 254 is the last offset whose high byte still lies inside the 256-byte area.
    if (offset < 0 || offset > 254) return 0;
    return static_cast<uint16_t>(g_bda[offset] | g_bda[offset + 1] << 8);
}
void bda_set_word(int offset, uint16_t value) {
    if (offset < 0 || offset > 254) return;
    g_bda[offset] = static_cast<uint8_t>(value);
    g_bda[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Glyphs are copied here but reach font memory only at the next mode set.
void vga_set_standard_font(const uint8_t *glyphs_8x16) {
    g_have_standard_font = glyphs_8x16 != nullptr;
    if (glyphs_8x16) std::memcpy(g_standard_font, glyphs_8x16, sizeof g_standard_font);
}

void video_bios_reset() {
    std::memset(g_bda, 0, sizeof g_bda);
    vga_reset();
    bios_set_video_mode(3);
}

void bios_set_video_mode(int /*mode*/) {
    // Only the colour text mode exists here; every mode request gives mode 3.
    vga_load_mode3_registers();
    load_standard_font();
    for (int i = 0; i < kTextMemorySize; i += 2) {
        g_text[i] = 0x20;
        g_text[i + 1] = 0x07;
    }
    g_bda[0x49] = 3;
    bda_set_word(0x4A, 80);
    bda_set_word(0x4C, 0x1000);
    bda_set_word(0x4E, 0);
    for (int p = 0; p < 8; ++p) bda_set_word(0x50 + 2 * p, 0);
    g_bda[0x60] = 0x07; // cursor end
    g_bda[0x61] = 0x06; // cursor start
    g_bda[0x62] = 0;
    bda_set_word(0x63, 0x3D4);
    g_bda[0x65] = 0x29;
    g_bda[0x66] = 0x30;
    g_bda[0x84] = 24;
    bda_set_word(0x85, 16);
    g_bda[0x87] = 0x60;
    g_bda[0x88] = 0x09;
    g_bda[0x89] = 0x11;
    vga_touch();
}

void bios_set_cursor(int page, int row, int col) {
    page &= 7;
    bda_set_word(0x50 + 2 * page, static_cast<uint16_t>((row & 0xFF) << 8 | (col & 0xFF)));
    // An inactive page only has its position remembered; the hardware cursor stays put.
    if (page != g_bda[0x62]) return;
    // The page start is in bytes and the CRTC counts cells, hence the halving. Row 5, column 10 on
    // 80 columns with page start 0 gives 410, sent as 0x01 and 0x9A.
    int offset = bda_word(0x4E) / 2 + (row & 0xFF) * active_columns() + (col & 0xFF);
    vga_set_crtc(0x0E, static_cast<uint8_t>(offset >> 8));
    vga_set_crtc(0x0F, static_cast<uint8_t>(offset));
}

void bios_get_cursor(int page, int &row, int &col) {
    uint16_t w = bda_word(0x50 + 2 * (page & 7));
    row = w >> 8;
    col = w & 0xFF;
}

void bios_set_cursor_shape(int start, int end) {
    g_bda[0x60] = static_cast<uint8_t>(end);
    g_bda[0x61] = static_cast<uint8_t>(start);
    // Bit 5 of `start` passes the mask; on VGA it turns the cursor off.
    vga_set_crtc(0x0A, static_cast<uint8_t>((vga_crtc(0x0A) & 0xC0) | (start & 0x3F)));
    vga_set_crtc(0x0B, static_cast<uint8_t>((vga_crtc(0x0B) & 0xE0) | (end & 0x1F)));
}

void bios_load_user_font(const uint8_t *glyphs, int count, int height, int first) {
    if (!glyphs || height < 1 || height > 32 || first < 0 || first > 255 || count < 0) return;
    uint8_t *font = vga_font_ram();
    for (int i = 0; i < count && first + i < 256; ++i) {
        // Clearing the whole slot first keeps rows of a taller earlier glyph from showing below a
        // shorter one.
        std::memset(font + (first + i) * 32, 0, 32);
        std::memcpy(font + (first + i) * 32, glyphs + i * height, static_cast<size_t>(height));
    }
    // Mode recalculation: the cell height becomes the glyph height, as many rows as fit in
    // the scan lines shown, the cursor at the bottom of the cell.
    int lines = vga_geometry().height_px;
    int rows = lines / height;
    if (rows < 1) rows = 1;
    vga_set_crtc(0x09, static_cast<uint8_t>((vga_crtc(0x09) & 0xE0) | (height - 1)));
    int vde = rows * height - 1;
    vga_set_crtc(0x12, static_cast<uint8_t>(vde));
    uint8_t ovf = vga_crtc(0x07) & ~0x42;
    // The last line shown needs ten bits. With 400 lines and height 8, 50 rows end at 399 (0x18F):
    // 0x8F goes to register 0x12, bit 8 to overflow bit 1 and bit 9 to overflow bit 6.
    ovf |= static_cast<uint8_t>(((vde >> 8) & 1) << 1 | ((vde >> 9) & 1) << 6);
    vga_set_crtc(0x07, ovf);
    int cursor_end = height > 2 ? height - 2 : 0;
    int cursor_start = height > 3 ? height - 3 : 0;
    vga_set_crtc(0x0A, static_cast<uint8_t>((vga_crtc(0x0A) & 0xE0) | cursor_start));
    vga_set_crtc(0x0B, static_cast<uint8_t>((vga_crtc(0x0B) & 0xE0) | cursor_end));
    g_bda[0x84] = static_cast<uint8_t>(rows - 1);
    bda_set_word(0x85, static_cast<uint16_t>(height));
    bda_set_word(0x4C, static_cast<uint16_t>(rows * active_columns() * 2));
    vga_touch();
}

void bios_set_blink(bool blink) {
    uint8_t mode = vga_attr(0x10);
    vga_set_attr(0x10, blink ? (mode | 0x08) : (mode & ~0x08));
    g_bda[0x65] = static_cast<uint8_t>(blink ? (g_bda[0x65] | 0x20) : (g_bda[0x65] & ~0x20));
}
