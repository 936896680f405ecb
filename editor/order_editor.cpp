// The order list editor: a window over the top left of the screen listing 21 order positions
// with their pattern numbers, scrolled through the 128 positions of PatternList. Each change
// is a step of the undo history; Ctrl+Z and Ctrl+Y undo and redo the steps made here.
#include "editor/order_editor.h"

#include <string>

#include "editor/input_fields.h"
#include "editor/keyboard_input.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "engine/song_model.h"
#include "files/song_history.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"
#include "screen/text_mode.h"

namespace vemo {

namespace {
constexpr int kLines = 21;
constexpr int kLast = 127;                   // last order position
// With 21 lines on show, a top of 107 puts position 127 on the last one (107 + 20).
constexpr int kLastTop = kLast - kLines + 1; // 107

// Every move keeps s in 0..107 and p in 0..20, so s + p stays within 0..127 and can index
// PatternList without a check.
struct OrderView {
    int s = 0; // position on the first list line
    int p = 0; // cursor line 0..20
};

// A number wider than w is returned whole; the size test also keeps the unsigned w - s.size() from
// wrapping.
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

// Redraws all 21 lines on rows 4..24. The fields of 5, 9 and 4 characters fill the 18 columns
// between the frame lines, and the pattern number ends in column 15.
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
    // The cursor first walks to the bottom line, and only then does the list scroll. With p at 20
    // the test lets s grow to 107 and no further, since 107 + 20 is 127.
    if (v.p < kLines - 1)
        ++v.p;
    else if (v.s + v.p < kLast)
        ++v.s;
    show_page2(v);
}

void insert_at(int at) {
    // Runs from the end downwards so that each entry is copied before it is overwritten. The entry
    // at 127 is lost; with at = 127 nothing moves and that entry just becomes 0.
    for (int i = kLast; i > at; --i) PatternList[i] = PatternList[i - 1];
    PatternList[at] = 0;
}

void delete_at(int at) {
    // Runs upwards, the reverse of insert_at, for the same reason; position 127 has no successor
    // and is filled with 0.
    for (int i = at; i < kLast; ++i) PatternList[i] = PatternList[i + 1];
    PatternList[kLast] = 0;
}

// The message of an undo or a redo: on the message row beside the window, until the next key.
constexpr int kMessageColumn = 22;
constexpr int kMessageWidth = 50;
bool message_shown = false;

void message(const std::string &text) {
    TextColor(15);
    TextBackground(0);
    GotoXY(kMessageColumn, 4);
    // Cut to the width that end_message blanks, so no tail of a long label is left behind.
    Write(text.substr(0, kMessageWidth));
    TextColor(7);
    message_shown = true;
    park_cursor();
}

void end_message() {
    if (!message_shown) return;
    message_shown = false;
    TextColor(7);
    TextBackground(0);
    GotoXY(kMessageColumn, 4);
    Write(std::string(kMessageWidth, ' '));
    park_cursor();
}

// Ctrl+Z / Ctrl+Y: the steps made in this editor, the cursor back on the changed position.
void undo_step(OrderView &v, bool redo) {
    HistoryEntry e;
    // The next step is looked at before it is applied, so that a step made outside the order list
    // stays in the history untouched.
    if (!(redo ? history_next_redo(e) : history_next_undo(e))) {
        message(redo ? "Nothing to redo" : "Nothing to undo");
        return;
    }
    if (e.place.scope != HistoryScope::order) {
        message(redo ? "Nothing to redo here" : "Nothing to undo here");
        return;
    }
    if (redo)
        history_redo(e);
    else
        history_undo(e);
    // The view holds s and p in the order in which edit_pattern_order hands them to history_begin.
    v.s = e.place.view[0];
    v.p = e.place.view[1];
    show_page2(v);
    message(std::string(redo ? "Redo: " : "Undo: ") + e.label);
}

void enter_number(OrderView &v, char first) {
    // Columns 14 and 15 hold the last two digits of the pattern number drawn by show_page2.
    GotoXY(14, v.p + 4);
    TextColor(15);
    TextBackground(1);
    // The entry works on a copy, and the list gets the result once the input routine returns. A
    // first of 0 means that Enter opened the field; otherwise it is the digit already typed.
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
        if (key_condition_table[scan_code::down] == 1) cr_down(v);
        if (key_condition_table[scan_code::up] == 1) cr_up(v);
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
        // Cleared only after a key has arrived, so an undo message stays readable while the loop
        // waits.
        end_message();
        if (c == 27) break;
        if (c == 0) {
            // A zero character announces an extended key, whose code comes with the next read.
            switch (static_cast<uint8_t>(ReadKey())) {
            case bios_key::up:
                cr_up(v);
                break;
            case bios_key::down:
                cr_down(v);
                break;
            case bios_key::pgup:
                // Paging moves the top line and leaves the cursor line alone: from s = 10 page up
                // stops at 0, from s = 100 page down stops at 107.
                v.s = v.s - kLines < 0 ? 0 : v.s - kLines;
                show_page2(v);
                break;
            case bios_key::pgdn:
                v.s = v.s + kLines > kLastTop ? kLastTop : v.s + kLines;
                show_page2(v);
                break;
            case bios_key::f5:
                // The step is opened before the list changes and closed after it, with the view
                // that undo_step later restores.
                history_begin("insert order position", HistoryScope::order, v.s, v.p);
                insert_at(v.s + v.p);
                history_end();
                show_page2(v);
                break;
            case bios_key::f6:
                history_begin("delete order position", HistoryScope::order, v.s, v.p);
                delete_at(v.s + v.p);
                history_end();
                show_page2(v);
                break;
            default:
                break;
            }
        } else if ((c >= '0' && c <= '9') || c == 13) {
            history_begin("order entry", HistoryScope::order, v.s, v.p);
            enter_number(v, c == 13 ? 0 : c);
            history_end();
        } else if (c == kUndoKey || c == kRedoKey) {
            undo_step(v, c == kRedoKey);
        }
    }
    // The window covered part of the main screen, which is therefore drawn again before the cursor
    // goes back.
    show_top();
    show_page(Current_line);
    position_cursor();
}

} // namespace vemo
