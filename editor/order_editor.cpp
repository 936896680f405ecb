// The order list editor: a window over the top left of the screen listing 21 order positions
// with their pattern numbers, scrolled through the 128 positions of PatternList.
#include "editor/order_editor.h"

#include <string>

#include "editor/input_fields.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "engine/song_model.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "screen/text_mode.h"

namespace vemo {

namespace {
constexpr int kLines = 21;
constexpr int kLast = 127;                   // last order position
constexpr int kLastTop = kLast - kLines + 1; // 107

struct OrderView {
    int s = 0; // position on the first list line
    int p = 0; // cursor line 0..20
};

std::string right(int v, size_t w) {
    std::string s = std::to_string(v);
    if (s.size() < w) s.insert(0, w - s.size(), ' ');
    return s;
}

void park_cursor() {
    GotoXY(32, 19);
}

void draw_window() {
    TextColor(7);
    TextBackground(0);
    GotoXY(1, 1);
    WriteLn("\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
    WriteLn("\xB3 Order#  Pattern# \xB3");
    WriteLn("\xB3------------------\xB3");
    for (int i = 0; i < kLines; ++i) WriteLn("\xB3                  \xB3");
    mywriteln("\xB3------------------\xB3");
    mywriteln("\xB3 F5: Insert Line  \xB3");
    mywriteln("\xB3 F6: Delete Line  \xB3");
    mywrite("\xC0\xC4\xC4\xC4\xC4 Order Editor \xD9");
}

void show_page2(const OrderView &v) {
    for (int i = 0; i < kLines; ++i) {
        GotoXY(2, i + 4);
        TextColor(i == v.p ? 15 : 7);
        TextBackground(i == v.p ? 1 : 0);
        Write(right(v.s + i, 5) + right(PatternList[v.s + i], 9) + "    ");
    }
    TextColor(7);
    TextBackground(0);
    park_cursor();
}

void cr_up(OrderView &v) {
    if (v.p > 0)
        --v.p;
    else if (v.s > 0)
        --v.s;
    show_page2(v);
}

void cr_down(OrderView &v) {
    if (v.p < kLines - 1)
        ++v.p;
    else if (v.s + v.p < kLast)
        ++v.s;
    show_page2(v);
}

void insert_at(int at) {
    for (int i = kLast; i > at; --i) PatternList[i] = PatternList[i - 1];
    PatternList[at] = 0;
}

void delete_at(int at) {
    for (int i = at; i < kLast; ++i) PatternList[i] = PatternList[i + 1];
    PatternList[kLast] = 0;
}

void enter_number(OrderView &v, char first) {
    GotoXY(14, v.p + 4);
    TextColor(15);
    TextBackground(1);
    uint8_t value = PatternList[v.s + v.p];
    if (first != 0)
        GetCardsofttouch(value, 63, first);
    else
        GetCard(value, 63);
    PatternList[v.s + v.p] = value;
    TextColor(7);
    TextBackground(0);
    if (first != 0) {
        // An arrow held down ends the entry and moves on.
        if (key_condition_table[0x50] == 1) cr_down(v);
        if (key_condition_table[0x48] == 1) cr_up(v);
    }
    TextColor(7);
    TextBackground(0);
    park_cursor();
}
} // namespace

void edit_pattern_order() {
    OrderView v;
    draw_window();
    show_page2(v);
    for (;;) {
        char c = ReadKey2();
        if (c == 27) break;
        if (c == 0) {
            switch (static_cast<uint8_t>(ReadKey())) {
            case 0x48:
                cr_up(v);
                break;
            case 0x50:
                cr_down(v);
                break;
            case 0x49:
                v.s = v.s - kLines < 0 ? 0 : v.s - kLines;
                show_page2(v);
                break;
            case 0x51:
                v.s = v.s + kLines > kLastTop ? kLastTop : v.s + kLines;
                show_page2(v);
                break;
            case 0x3F:
                insert_at(v.s + v.p);
                show_page2(v);
                break;
            case 0x40:
                delete_at(v.s + v.p);
                show_page2(v);
                break;
            default:
                break;
            }
        } else if (c >= '0' && c <= '9') {
            enter_number(v, c);
        } else if (c == 13) {
            enter_number(v, 0);
        }
    }
    show_top();
    show_page(Current_line);
    position_cursor();
}

} // namespace vemo
