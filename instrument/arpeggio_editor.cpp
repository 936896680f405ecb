// The arpeggio table editor: the song's shared command and value columns, 19 positions a
// page, edited in place. Each entry is a step of the undo history; Ctrl+Z and Ctrl+Y undo and
// redo the steps made here.
#include "instrument/arpeggio_editor.h"

#include <string>

#include "engine/midi_notes.h"
#include "engine/song_model.h"
#include "files/song_history.h"
#include "platform/console.h"
#include "platform/scan_codes.h"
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
        if (key_condition_table[scan_code::down])
            cr_down(e);
        else if (key_condition_table[scan_code::up])
            cr_up(e);
        else if (key_condition_table[scan_code::left] || key_condition_table[scan_code::right])
            cr_ugu(e);
    } else {
        editor_hooks.GetCard(entry(e), 255);
    }
    TextColor(7);
    TextBackground(0);
}

// The message of an undo or a redo: on the instrument editor's message line beside the
// window, until the next key.
constexpr int kMessageColumn = 30;
constexpr int kMessageWidth = 20;
bool message_shown = false;

void message(const std::string &text) {
    TextColor(15);
    TextBackground(0);
    std::string t = text.substr(0, kMessageWidth);
    t.resize(kMessageWidth, ' ');
    write_at(kMessageColumn, 23, t);
    TextColor(7);
    message_shown = true;
    editor_hooks.cursor_off();
}

void end_message() {
    if (!message_shown) return;
    message_shown = false;
    TextColor(7);
    TextBackground(0);
    write_at(kMessageColumn, 23, std::string(kMessageWidth, ' '));
}

// Ctrl+Z / Ctrl+Y: the steps made in this editor, the cursor back on the changed entry.
void undo_step(ArpEditor &e, bool redo) {
    HistoryEntry step;
    if (!(redo ? history_next_redo(step) : history_next_undo(step))) {
        message(redo ? "Nothing to redo" : "Nothing to undo");
        return;
    }
    if (step.place.scope != HistoryScope::arpeggio) {
        message(redo ? "Nothing to redo here" : "Nothing to undo here");
        return;
    }
    if (redo)
        history_redo(step);
    else
        history_undo(step);
    e.s = step.place.view[0];
    e.p = step.place.view[1];
    e.c = step.place.view[2];
    show_page(e);
    // "Undo: arpeggio value" is as wide as the message may be.
    message(std::string(redo ? "Redo: " : "Undo: ") + step.label);
}
} // namespace

void edit_arp() {
    ArpEditor e;
    show_window();
    show_page(e);
    for (;;) {
        char ch = editor_hooks.ReadKey2();
        end_message();
        if (ch == 27) break;
        if (ch == 0) {
            switch (static_cast<uint8_t>(editor_hooks.ReadKey2())) {
            case bios_key::up:
                cr_up(e);
                break;
            case bios_key::down:
                cr_down(e);
                break;
            case bios_key::left:
            case bios_key::right:
                cr_ugu(e);
                break;
            case bios_key::alt_v: // a key of our own; the message line here is short
                toggle_midi_velocity();
                message(midi_velocity ? "MIDI velocity on" : "MIDI velocity off");
                continue;
            default:
                continue;
            }
        } else if ((ch >= '0' && ch <= '9') || ch == 13) {
            history_begin(e.c == 1 ? "arpeggio command" : "arpeggio value", HistoryScope::arpeggio,
                          e.s, e.p, e.c);
            enter_number(e, ch == 13 ? 0 : ch);
            history_end();
        } else if (ch == kUndoKey || ch == kRedoKey) {
            undo_step(e, ch == kRedoKey);
            continue;
        } else {
            continue;
        }
        show_page(e);
    }
}

} // namespace vemo
