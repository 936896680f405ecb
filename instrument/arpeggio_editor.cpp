// The arpeggio table editor: the song's shared command and value columns, 19 positions a
// page, edited in place.
#include "instrument/arpeggio_editor.h"

#include <string>

#include "engine/song_model.h"
#include "platform/console.h"
#include "screen/editor_hooks.h"

namespace vemo {

namespace {
constexpr int kLines = 19;

std::string right(int v, int width) {
    std::string t = std::to_string(v);
    if (static_cast<int>(t.size()) < width) t.insert(0, width - t.size(), ' ');
    return t;
}

void write_at(int x, int y, const std::string &text) {
    GotoXY(x, y);
    Write(text);
}

void show_window() {
    const std::string h = "\xC4";
    std::string top = "\xDA", bottom = "\xC0";
    for (int i = 0; i < 26; ++i) top += h;
    for (int i = 0; i < 9; ++i) bottom += h;
    TextColor(7);
    TextBackground(0);
    write_at(1, 1, top + "\xBF");
    write_at(1, 2, "\xB3 Pos#  Command  \xABNote add \xB3");
    write_at(1, 3, "\xB3--------------------------\xB3");
    for (int y = 4; y <= 22; ++y) write_at(1, y, "\xB3" + std::string(26, ' ') + "\xB3");
    write_at(1, 23, bottom + " Arpeggio Editor \xD9");
}

int entry_column(const ArpEditor &e) {
    return e.c == 1 ? 10 : 20;
}

uint8_t &entry(const ArpEditor &e) {
    int position = e.s + e.p - 1;
    return e.c == 1 ? acommands[position] : arpeggio[position];
}

void show_page(const ArpEditor &e) {
    for (int i = 1; i <= kLines; ++i) {
        int position = i + e.s - 1;
        TextColor(7);
        TextBackground(0);
        write_at(3, i + 3, right(position, 3));
        for (int column = 1; column <= 2; ++column) {
            bool lit = i == e.p && column == e.c;
            TextColor(lit ? 15 : 7);
            TextBackground(lit ? 1 : 0);
            int value = column == 1 ? acommands[position] : arpeggio[position];
            write_at(column == 1 ? 10 : 20, i + 3, right(value, 4) + " ");
        }
    }
    TextColor(7);
    TextBackground(0);
    editor_hooks.cursor_off();
}

} // namespace

void cr_up(ArpEditor &e) {
    if (e.p > 1)
        --e.p;
    else if (e.s > 1)
        --e.s;
}

void cr_down(ArpEditor &e) {
    if (e.p < kLines)
        ++e.p;
    else if (e.s + e.p < 256)
        ++e.s;
}

void cr_ugu(ArpEditor &e) {
    e.c = e.c == 1 ? 2 : 1;
}

namespace {
// A number typed into the entry under the cursor; a digit key starts it, Enter starts empty.
void enter_number(ArpEditor &e, char digit) {
    TextColor(15);
    TextBackground(1);
    GotoXY(entry_column(e) + 1, e.p + 3);
    if (digit != 0) {
        editor_hooks.GetCardsofttouch(entry(e), 255, digit);
        // An arrow key that ended the entry moves on as well.
        if (key_condition_table[0x50])
            cr_down(e);
        else if (key_condition_table[0x48])
            cr_up(e);
        else if (key_condition_table[0x4B] || key_condition_table[0x4D])
            cr_ugu(e);
    } else {
        editor_hooks.GetCard(entry(e), 255);
    }
    TextColor(7);
    TextBackground(0);
}
} // namespace

void edit_arp() {
    ArpEditor e;
    show_window();
    show_page(e);
    for (;;) {
        char ch = editor_hooks.ReadKey2();
        if (ch == 27) break;
        if (ch == 0) {
            switch (static_cast<uint8_t>(editor_hooks.ReadKey2())) {
            case 0x48:
                cr_up(e);
                break;
            case 0x50:
                cr_down(e);
                break;
            case 0x4B:
            case 0x4D:
                cr_ugu(e);
                break;
            default:
                continue;
            }
        } else if (ch >= '0' && ch <= '9') {
            enter_number(e, ch);
        } else if (ch == 13) {
            enter_number(e, 0);
        } else {
            continue;
        }
        show_page(e);
    }
}

} // namespace vemo
