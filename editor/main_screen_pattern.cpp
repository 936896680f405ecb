// The 23-row pattern view: normal rows, the highlighted cursor row, empty rows, the whole page
// and the one-row scrolls. Everything is drawn straight into text memory.
#include <cstring>
#include <string>

#include "editor/block_highlight.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "editor/screen_cells.h"
#include "engine/song_model.h"
#include "platform/console.h"

namespace vemo {

namespace {
// Draws the pattern view, rows 8 to 30 of the screen, from work_pattern. The cursor row stays at
// screen row 19 and the pattern slides past it, with empty rows where the view reaches beyond
// pattern rows 0..63. show_page redraws everything and picks the drawing function for each row;
// the scrolls only move what is already in text memory and leave the uncovered rows to the caller.
// The note of channel c starts at column 8 + 9 * c in both kinds of pattern row, so the columns
// line up.
constexpr int kCursorRow = 19;
constexpr int kFirstViewRow = 8;
constexpr int kLastViewRow = 30;

inline uint8_t attr(int background, int foreground) {
    return static_cast<uint8_t>((background << 4) | foreground);
}

bool row_valid(int l) {
    return l >= 0 && l < 64;
}
} // namespace

void Show_line2(int l, int d) {
    if (!row_valid(l)) return;
    put_cell(1, d, ' ', 0x01);
    // With show_lines on, pattern rows 0, 4, 8 and so on get a different background.
    int b = (show_lines && l % 4 == 0) ? 8 : 0;
    put_cell(2, d, cp437::kDoubleVertical, attr(b, 7));
    put_cell(3, d, ' ', attr(b, 7));
    put_cell(4, d, l < 10 ? 0 : static_cast<uint8_t>('0' + l / 10), attr(b, 9));
    put_cell(5, d, static_cast<uint8_t>('0' + l % 10), attr(b, 9));
    put_cell(6, d, ' ', attr(b, 9));
    put_cell(7, d, cp437::kDoubleVertical, attr(b, 7));
    for (int c = 0; c < 9; ++c) {
        const data_type &cell = work_pattern[l][c];
        int x = 8 + 9 * c;
        // An active channel shows empty fields in colour 1 and filled ones in 9; a muted channel
        // uses 5 for both.
        uint8_t empty = attr(b, channel_active[c] ? 1 : 5);
        uint8_t filled = attr(b, channel_active[c] ? 9 : 5);
        // Only notes 1..96 are looked up in StringTab; 0 and anything higher are drawn as dashes.
        if (cell.note == 0 || cell.note > 96) {
            put_text(x, d, "---", empty);
        } else {
            put_text(x, d, StringTab[cell.note].data(), filled);
        }
        uint8_t ins_attr = cell.ins != 0 ? filled : empty;
        // A level bar segment painted over the instrument digits survives the redraw.
        uint8_t on_screen = cell_attr(x + 3, d);
        // The bars use attributes 0xAA, 0xCC and 0xEE, while the colours chosen above reach 0x89
        // at most, so 0xA0 separates the two.
        if (channel_active[c] && on_screen >= 0xA0) ins_attr = on_screen;
        put_cell(x + 3, d, HexChars[(cell.ins / 16) & 31], ins_attr);
        put_cell(x + 4, d, HexChars[cell.ins % 16], ins_attr);
        // The three digits light up together: effect 0 with a parameter other than 0 still counts
        // as filled.
        uint8_t fx_attr = (cell.effect + cell.p1 + cell.p2) != 0 ? filled : empty;
        put_cell(x + 5, d, HexChars[cell.effect & 31], fx_attr);
        put_cell(x + 6, d, HexChars[cell.p1 & 31], fx_attr);
        put_cell(x + 7, d, HexChars[cell.p2 & 31], fx_attr);
        put_cell(x + 8, d, c == 8 ? cp437::kDoubleVertical : cp437::kVertical, attr(b, 7));
    }
    put_cell(89, d, ' ', attr(b, 7));
    put_cell(90, d, ' ', attr(b, 7));
    // Goes last, since the cells written above would replace the attributes of a marked block.
    block_highlight_row(l, d, false);
}

// Show_line2 leaves the console colours alone; this sets them to grey on black for whatever is
// written next.
void Show_line(int l, int d) {
    Show_line2(l, d);
    TextColor(7);
    TextBackground(0);
}

void Show_special_line(int l, int d) {
    if (!row_valid(l)) return;
    std::string s;
    s += static_cast<char>(cp437::kFullBlock);
    s += ' ';
    s += right_aligned(l, 3);
    s += "  ";
    for (int c = 0; c < 9; ++c) {
        const data_type &cell = work_pattern[l][c];
        if (cell.note == 0 || cell.note > 96)
            s += "---";
        else
            s += StringTab[cell.note].data();
        s += HexChars[(cell.ins / 16) & 31];
        s += HexChars[cell.ins % 16];
        s += HexChars[cell.effect & 31];
        s += HexChars[cell.p1 & 31];
        s += HexChars[cell.p2 & 31];
        s += ' ';
    }
    // Seven leading characters and nine channels of nine make 88 columns, all in one inverse
    // attribute; the last two columns are set to black separately.
    put_text(1, d, s, 0x70);
    put_cell(89, d, ' ', 0x00);
    put_cell(90, d, ' ', 0x00);
    block_highlight_row(l, d, true);
    position_cursor();
}

void show_cursor_line() {
    Show_special_line(Current_line, kCursorRow);
}

void Show_empty_line(int d) {
    std::string s;
    s += ' ';
    s += static_cast<char>(cp437::kDoubleVertical);
    s += "    ";
    s += static_cast<char>(cp437::kDoubleVertical);
    for (int c = 0; c < 8; ++c) {
        s += "        ";
        s += static_cast<char>(cp437::kVertical);
    }
    s += "        ";
    s += static_cast<char>(cp437::kDoubleVertical);
    s += "  ";
    put_text(1, d, s, 0x07);
}

void show_page(int l) {
    block_highlight_check_pattern();
    // Screen row 19 is 11 below row 8, so it shows pattern row l. For l = 0, rows 8..18 are empty
    // and row 30 shows pattern row 11.
    int r = l - 11;
    for (int d = kFirstViewRow; d <= kLastViewRow; ++d, ++r) {
        if (r < 0)
            Show_empty_line(d);
        else if (d == kCursorRow)
            Show_special_line(r, kCursorRow);
        else if (r > 63)
            Show_empty_line(d);
        else
            Show_line(r, d);
    }
}

// The halves above and below the cursor row move separately. Rows 18, 19 and 30 then need drawing
// again. Source and target overlap, hence memmove.
void scroll_view_up() {
    uint8_t *mem = vga_text_memory();
    std::memmove(mem + cell_offset(1, 8), mem + cell_offset(1, 9), 10 * kRowBytes);
    std::memmove(mem + cell_offset(1, 20), mem + cell_offset(1, 21), 10 * kRowBytes);
}

// After this, rows 8, 19 and 20 are the ones to draw again.
void scroll_view_down() {
    uint8_t *mem = vga_text_memory();
    std::memmove(mem + cell_offset(1, 9), mem + cell_offset(1, 8), 10 * kRowBytes);
    std::memmove(mem + cell_offset(1, 21), mem + cell_offset(1, 20), 10 * kRowBytes);
}

} // namespace vemo
