// The Crt-style console: a window on the text screen, a text attribute, writes straight into
// text memory at the BIOS cursor. While no display is open the text goes to standard output
// (as UTF-8), where the program's messages before and after its screen belong.
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/machine/cp437.h"
#include "platform/machine/machine_internal.h"
#include "platform/platform.h"
#include "platform/vga.h"

#include <cstdio>
#include <string>

// Turns coordinates that callers count from 1 inside the window into absolute 0-based screen
// cells. The cursor is not stored here: Write reads it from the BIOS, works on local copies and
// sets it back once at the end. Clearing, scrolling and printing all change text memory through
// put. TextMode resets the window and the attribute, so a caller's own Window and colours must
// come after it.
uint8_t TextAttr = 0x07;

namespace {
int g_x1 = 0, g_y1 = 0, g_x2 = 79, g_y2 = 24; // window, 0-based inclusive
bool g_display_open = false;                  // set by the display as it opens and closes

int screen_columns() {
    int c = bda_word(0x4A);
    return c > 0 ? c : 80;
}
int screen_rows() {
    return bios_data_area()[0x84] + 1;
}

uint8_t *cell(int x, int y) {
    // Two bytes per cell, character then attribute: with 80 columns, x = 5 and y = 2 give (2 * 80
    // + 5) * 2 = 330. A cell outside text memory yields nullptr, which put skips.
    int offset = (y * screen_columns() + x) * 2;
    if (offset < 0 || offset + 1 >= kTextMemorySize) return nullptr;
    return vga_text_memory() + offset;
}

void put(int x, int y, uint8_t c, uint8_t attr) {
    if (uint8_t *p = cell(x, y)) {
        p[0] = c;
        p[1] = attr;
    }
}

void scroll_window_up() {
    // Top to bottom, so that a row is copied up before it is overwritten; the reverse order would
    // smear the bottom row over the window.
    for (int y = g_y1; y < g_y2; ++y)
        for (int x = g_x1; x <= g_x2; ++x) {
            uint8_t *from = cell(x, y + 1);
            if (from) put(x, y, from[0], from[1]);
        }
    for (int x = g_x1; x <= g_x2; ++x) put(x, g_y2, ' ', TextAttr);
}

void cursor(int &x, int &y) {
    bios_get_cursor(0, y, x);
}

void write_stdout(std::string_view text) {
    std::string out;
    for (char c : text) {
        auto u = static_cast<uint8_t>(c);
        // Dropping CR turns the CR LF of WriteLn into a single newline.
        if (u == '\r') continue;
        if (u == '\n' || u == '\a' || u == '\b' || u == '\t')
            out += c;
        else
            cp437_append_utf8(out, u);
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}
} // namespace

void console_set_display_open(bool open) {
    g_display_open = open;
}

bool display_is_open() {
    return g_display_open;
}

void console_reset() {
    TextAttr = 0x07;
    g_x1 = g_y1 = 0;
    g_x2 = screen_columns() - 1;
    g_y2 = screen_rows() - 1;
}

void TextColor(int color) {
    TextAttr = static_cast<uint8_t>((TextAttr & 0xF0) | (color & 0x0F));
}

void TextBackground(int color) {
    // All four colour bits are kept: colour 9 over attribute 07h gives 97h.
    TextAttr = static_cast<uint8_t>((TextAttr & 0x0F) | ((color & 0x0F) << 4));
}

void TextMode(int mode) {
    bios_set_video_mode(mode);
    // Must follow the mode set, as the window is sized from the BIOS data area.
    console_reset();
}

void Window(int x1, int y1, int x2, int y2) {
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > screen_columns() || y2 > 32) return;
    g_x1 = x1 - 1;
    g_y1 = y1 - 1;
    g_x2 = x2 - 1;
    g_y2 = y2 - 1;
    GotoXY(1, 1);
}

void GotoXY(int x, int y) {
    if (x < 1 || y < 1 || g_x1 + x - 1 > g_x2 || g_y1 + y - 1 > g_y2) return;
    // In a window starting at column 11, row 6, GotoXY(1, 1) sets column 10, row 5.
    bios_set_cursor(0, g_y1 + y - 1, g_x1 + x - 1);
}

int WhereX() {
    int x, y;
    cursor(x, y);
    return x - g_x1 + 1;
}

int WhereY() {
    int x, y;
    cursor(x, y);
    return y - g_y1 + 1;
}

void ClrScr() {
    if (!display_is_open()) return;
    for (int y = g_y1; y <= g_y2; ++y)
        for (int x = g_x1; x <= g_x2; ++x) put(x, y, ' ', TextAttr);
    bios_set_cursor(0, g_y1, g_x1);
}

void ClrEol() {
    if (!display_is_open()) return;
    int x, y;
    cursor(x, y);
    for (int i = x; i <= g_x2; ++i) put(i, y, ' ', TextAttr);
}

void Write(std::string_view text) {
    if (!display_is_open()) {
        write_stdout(text);
        return;
    }
    int x, y;
    cursor(x, y);
    if (x < g_x1 || x > g_x2) x = g_x1;
    if (y < g_y1 || y > g_y2) y = g_y1;
    for (char ch : text) {
        auto c = static_cast<uint8_t>(ch);
        switch (c) {
        case '\a':
            break;
        case '\b':
            if (x > g_x1) --x;
            break;
        case '\n':
            // Moves down only and keeps the column, hence the CR in WriteLn.
            ++y;
            break;
        case '\r':
            x = g_x1;
            break;
        default:
            put(x, y, c, TextAttr);
            // Wraps as soon as the last column is filled, so a character in the bottom right cell
            // scrolls at once.
            if (++x > g_x2) {
                x = g_x1;
                ++y;
            }
        }
        if (y > g_y2) {
            scroll_window_up();
            y = g_y2;
        }
    }
    bios_set_cursor(0, y, x);
}

void WriteLn(std::string_view text) {
    Write(text);
    Write("\r\n");
}

void CheckBreak(bool) {}

void Delay(int ms) {
    int64_t end = machine_time_ns() + int64_t(ms) * 1000000;
    while (machine_time_ns() < end) {
        // Stops at each timer due time on the way, so ticks are delivered during a long delay.
        int64_t due = pit_next_due_ns();
        clock_advance_to(due < end ? due : end);
        machine_poll();
    }
}
