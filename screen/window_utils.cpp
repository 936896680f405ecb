// Window and screen utilities. The saved rectangles are copied straight between text memory
// and a heap block, row by row, character byte then attribute byte.
#include "screen/window_utils.h"

#include <cmath>

#include "platform/console.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"
#include "platform/vga.h"
#include "screen/text_mode.h"

namespace vemo {

namespace {
constexpr uint8_t kTopLeft = 0xDA, kTopRight = 0xBF, kBottomLeft = 0xC0, kBottomRight = 0xD9;
constexpr uint8_t kVertical = 0xB3, kHorizontal = 0xC4, kFull = 0xDB, kTrack = 0xB0;

// Despite the name this is the number of columns, 90 or 80, as the mode switch stored it. cell
// doubles it for the attribute bytes.
int bytes_per_line() {
    return bda_word(0x4A);
}

// The text memory byte of a cell, or nullptr for a cell outside text memory.
uint8_t *cell(int s, int t) {
    // A column past the row's end is not refused; it lands in the next row. The 64-bit product
    // keeps large positions from overflowing.
    int64_t offset = 2 * (static_cast<int64_t>(t) * bytes_per_line() + s);
    if (s < 0 || t < 0 || offset + 1 >= kTextMemorySize) return nullptr;
    return vga_text_memory() + offset;
}

// The console keeps these colours after the drawing calls return, so a caller that writes next has
// to set its own.
void colours(int f, int b) {
    TextColor(f);
    TextBackground(b);
}
} // namespace

uint16_t saved_screen_size(int x1, int y1, int x2, int y2) {
    if (x1 > x2 || y1 > y2) return 0;
    // One row of 90 cells takes 90 * 1 * 2 = 180 bytes. The result must fit in 16 bits.
    return static_cast<uint16_t>((x2 - x1 + 1) * (y2 - y1 + 1) * 2);
}

void SaveScreen(int x1, int y1, int x2, int y2, void *&p) {
    // An old block in p is not released here, so a saved rectangle has to be restored before p is
    // used again.
    p = nullptr;
    uint16_t size = saved_screen_size(x1, y1, x2, y2);
    if (size == 0) return;
    p = heap_alloc(size);
    if (p == nullptr) return;
    auto *out = static_cast<uint8_t *>(p);
    for (int t = y1; t <= y2; ++t)
        for (int s = x1; s <= x2; ++s) {
            // Cells outside text memory are stored as grey blanks so that each cell keeps its
            // place in the block.
            const uint8_t *c = cell(s, t);
            *out++ = c ? c[0] : ' ';
            *out++ = c ? c[1] : 0x07;
        }
}

// The block does not record its rectangle: the same corners must be given, both for the layout and
// for the size heap_free gets. With p null, as after a failed save, nothing happens.
void RestoreScreen(int x1, int y1, int x2, int y2, void *&p) {
    if (p == nullptr) return;
    const auto *in = static_cast<const uint8_t *>(p);
    for (int t = y1; t <= y2; ++t)
        for (int s = x1; s <= x2; ++s) {
            if (uint8_t *c = cell(s, t)) {
                c[0] = in[0];
                c[1] = in[1];
            }
            in += 2;
        }
    heap_free(p, saved_screen_size(x1, y1, x2, y2));
    p = nullptr;
}

void putxy(int x, int y, uint8_t c, int f, int b) {
    GotoXY(x, y);
    colours(f, b);
    char ch = static_cast<char>(c);
    Write(std::string_view(&ch, 1));
}

void textxy(int x, int y, const std::string &str, int f, int b) {
    GotoXY(x, y);
    colours(f, b);
    std::string_view s = std::string_view(str).substr(0, 255);
    // A control character (a file name can hold one) goes straight into its cell as its
    // glyph, as the field that typed it showed it, instead of moving the cursor.
    size_t from = 0;
    // The pass with i equal to the length writes the last run. "ab", code 1, "cd" goes out as
    // Write, mywrite, Write.
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && static_cast<uint8_t>(s[i]) >= 32) continue;
        Write(s.substr(from, i - from));
        if (i < s.size()) mywrite(s.substr(i, 1));
        from = i + 1;
    }
}

void box(int x1, int y1, int x2, int y2, int c) {
    // Without this a negative width would become a huge size_t.
    if (x1 > x2) return;
    std::string blocks(static_cast<size_t>(x2 - x1 + 1), static_cast<char>(kFull));
    for (int row = y1; row <= y2; ++row) {
        GotoXY(x1, row);
        colours(c, c / 2);
        Write(blocks);
    }
}

void Frame(int x1, int y1, int x2, int y2, int f, int b) {
    putxy(x1, y1, kTopLeft, f, b);
    putxy(x2, y1, kTopRight, f, b);
    putxy(x1, y2, kBottomLeft, f, b);
    putxy(x2, y2, kBottomRight, f, b);
    for (int row = y1 + 1; row <= y2 - 1; ++row) {
        putxy(x1, row, kVertical, f, b);
        putxy(x2, row, kVertical, f, b);
    }
    for (int col = x1 + 1; col <= x2 - 1; ++col) {
        putxy(col, y1, kHorizontal, f, b);
        putxy(col, y2, kHorizontal, f, b);
    }
}

void frbox(int x1, int y1, int x2, int y2, int f, int b) {
    // The box blanks the inside in colour b first; the frame then goes over its outer cells.
    box(x1, y1, x2, y2, b);
    Frame(x1, y1, x2, y2, f, b);
}

void CursorOff() {
    bios_set_cursor(0, 25, 0);
}

bool InputText(int x, int y, std::string &str, int a, int f, int b) {
    if (a < 1) a = 1;
    if (a > 255) a = 255;
    // The field works on exactly a characters: the text, blanks after it.
    std::string field = str.substr(0, static_cast<size_t>(a));
    field.resize(static_cast<size_t>(a), ' ');
    auto at = [&](int i) -> char & { return field[static_cast<size_t>(i - 1)]; };
    int xp = a;
    while (xp > 0 && at(xp) == ' ') --xp;
    ++xp;

    textxy(x, y, field, f, b);
    GotoXY(x + xp - 1, y);
    bool enter = false;
    for (;;) {
        auto c = static_cast<uint8_t>(ReadKey());
        uint8_t scan = 0;
        if (c == 0) scan = static_cast<uint8_t>(ReadKey());
        auto remove_at = [&](int i) {
            for (int k = i; k < a; ++k) at(k) = at(k + 1);
            at(a) = ' ';
        };
        if (c == 13 || c == 27) {
            enter = c == 13;
            break;
        }
        if (c >= 32) {
            // Insertion pushes the text right and drops the last character: in a field of 5, X
            // typed at position 2 turns "abcd " into "aXbcd".
            for (int k = a; k > xp; --k) at(k) = at(k - 1);
            at(xp) = static_cast<char>(c);
            textxy(x, y, field, f, b);
            ++xp;
        } else if (c == 8) {
            --xp;
            if (xp < 1) {
                xp = 1;
            } else {
                remove_at(xp);
                textxy(x, y, field, f, b);
            }
        } else if (c == 0 && scan == bios_key::left) {
            if (xp > 1) --xp;
        } else if (c == 0 && scan == bios_key::right) {
            ++xp;
        } else if (c == 0 && scan == bios_key::del) {
            if (xp <= a) remove_at(xp);
            textxy(x, y, field, f, b);
        }
        // At the end of a full field the cursor stays on the last cell, and further typing
        // replaces that character.
        if (xp > a) xp = a;
        GotoXY(x + xp - 1, y);
    }
    int len = a;
    while (len > 0 && at(len) == ' ') --len;
    // The edited text is handed back on Esc too; a caller that wants the old one has to keep a
    // copy.
    str = field.substr(0, static_cast<size_t>(len));
    return enter;
}

// With rows 3 to 9 and 7 of 21 entries shown from entry 7, L = 6, n = 2 and pos = 4 / 14 * 7 = 2,
// so the bar covers rows 5 to 7.
void PutPropGad(int x1, int y1, int x2, int y2, int sy, int shg, int shs) {
    for (int row = y1; row <= y2; ++row) putxy(x1, row, kTrack, 7, 0);
    // Avoids a division by zero for an empty list.
    if (shg < 1) shg = 1;
    const int L = y2 - y1;
    const double len = static_cast<double>(L) * shs / shg;
    const int n = static_cast<int>(std::lround(len));
    double pos = 0;
    if (shg - shs != 0) pos = static_cast<double>(L - n) / (shg - shs) * sy;
    int start = static_cast<int>(std::lround(pos));
    int size = n < L ? n : L;
    // The bar never leaves its track.
    if (size < 0) size = 0;
    if (start > L - size) start = L - size;
    if (start < 0) start = 0;
    // box includes its last row, so the bar has size + 1 rows and a very long list still shows
    // one.
    box(x1, y1 + start, x2, y1 + start + size, 15);
}

} // namespace vemo
