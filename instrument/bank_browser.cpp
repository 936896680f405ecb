// The bank browser: the list of a bank's entries, the audition of the entry under the cursor
// and the taking of one entry or of a run of them.
#include "instrument/bank_browser.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/chip_driver.h"
#include "engine/instrument_record.h"
#include "engine/note_input.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "files/banks/bank_commands.h"
#include "files/banks/bank_import.h"
#include "files/instrument_file.h"
#include "instrument/instrument_editor.h"
#include "instrument/instrument_fields.h"
#include "instrument/instrument_screen.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "platform/scan_codes.h"
#include "screen/editor_hooks.h"
#include "screen/window_utils.h"

namespace vemo {
namespace instrument_editor {

namespace {
// The panel stands where the file requester's does: screen columns 20..60, rows 5..20, every
// position below counted in that window.
constexpr int kLines = 10; // list rows 3..12
constexpr int kFirstRow = 3;
constexpr uint8_t kDefaultNote = 49; // C-4, until a note key has been played
constexpr char kRhythmNote[] = "rhythm drums taken as 2-op sounds";

enum class Choice { none, one, from_here };

struct Browser {
    Bank bank;
    std::string file;
    std::vector<ImportedInstrument> imported; // one for each entry
    int first = 0, cur = 0;                   // the first entry shown, the highlighted one
    a_type values, commands;                  // the arpeggio tables before the browser
};

std::string right(const std::string &s, size_t width) {
    return s.size() >= width ? s.substr(0, width) : std::string(width - s.size(), ' ') + s;
}

void draw_line(const Browser &br, int i) {
    const int y = kFirstRow + i - br.first;
    const bool lit = i == br.cur;
    const int bg = lit ? 1 : 0;
    textxy(3, y, std::string(35, ' '), 15, bg);
    if (i >= static_cast<int>(br.bank.entries.size())) return;
    const BankEntry &e = br.bank.entries[i];
    const int fg = e.kind == BankKind::four_op ? 7 : 15;
    textxy(3, y, right(std::to_string(i + 1), 3), fg, bg);
    textxy(7, y, e.name.substr(0, 20), fg, bg);
    textxy(28, y, right(bank_kind_name(e.kind), 10), 7, bg);
}

// What the highlighted entry's import does not carry, on the row under the list.
void show_notes(const Browser &br) {
    const ImportedInstrument &m = br.imported[br.cur];
    std::string text = !m.refusal.empty() ? m.refusal : joined_notes(m.notes);
    if (text.empty() && m.rhythm) text = kRhythmNote;
    text.resize(37, ' ');
    textxy(2, 14, text.substr(0, 37), 7, 0);
}

void draw_list(const Browser &br) {
    for (int i = br.first; i < br.first + kLines; ++i) draw_line(br, i);
    PutPropGad(39, kFirstRow, 39, kFirstRow + kLines - 1, br.first,
               static_cast<int>(br.bank.entries.size()), kLines);
    show_notes(br);
}

void draw_panel(const Browser &br) {
    frbox(1, 1, 40, 15, 15, 0);
    frbox(2, 2, 38, kFirstRow + kLines, 15, 0);
    std::string title = " " + br.file + ": " + br.bank.format + ", " +
                        std::to_string(br.bank.entries.size()) + " entries ";
    textxy(3, 1, title.substr(0, 36), 15, 0);
    textxy(3, 15, " Enter take  Alt+A take from here ", 15, 0);
    draw_list(br);
}

void restore_tables(const Browser &br) {
    std::memcpy(arpeggio, br.values, sizeof arpeggio);
    std::memcpy(acommands, br.commands, sizeof acommands);
}

// The highlighted entry on the cursor's voice at note `n` and `level` (kNoLevel: its own), its
// list in the free end of the table for as long as the browser runs.
void audition(Browser &br, uint8_t n, int level = kNoLevel) {
    restore_tables(br);
    channel_acurpos[Current_Chan] = 0;
    Mute_voice(Current_Chan);
    const ImportedInstrument &m = br.imported[br.cur];
    if (!m.refusal.empty()) return;
    ins_type r;
    std::memcpy(r, m.record, inssize);
    int relocate = 0;
    const int size = static_cast<int>(m.list_values.size());
    uint8_t start = 0;
    if (size > 0 && arpeggio_free_space(relocate) >= size) {
        for (int i = 0; i < size; ++i) {
            arpeggio[relocate + i] = m.list_values[i];
            acommands[relocate + i] = m.list_commands[i];
        }
        start = static_cast<uint8_t>(relocate);
    }
    ins_record::set_arpeggio(r, start, ins_record::arpeggio_speed(m.record));
    audition_record(r, n, Current_Chan, level);
}

// The browser whose list has the note focus: note events from another source play its
// highlighted entry at their note.
Browser *listening = nullptr;

int audition_event(const NoteEvent &e) {
    if (!e.on || listening == nullptr || e.note < 1 || e.note > 96) return kNoVoice;
    note = e.note;
    audition(*listening, e.note, e.level);
    return Current_Chan;
}

uint8_t audition_note() {
    return note >= 1 && note <= 96 ? note : kDefaultNote;
}

void move_to(Browser &br, int i) {
    const int last = static_cast<int>(br.bank.entries.size()) - 1;
    br.cur = i < 0 ? 0 : i > last ? last : i;
    if (br.cur < br.first) br.first = br.cur;
    if (br.cur >= br.first + kLines) br.first = br.cur - kLines + 1;
    draw_list(br);
    audition(br, audition_note());
}

Choice list_keys(Browser &br) {
    move_to(br, 0);
    for (;;) {
        editor_hooks.cursor_off();
        char c;
        {
            NoteFocus focus(audition_event);
            c = editor_hooks.ReadKey2();
        }
        if (c == 27) return Choice::none;
        if (c == 13) {
            if (br.imported[br.cur].refusal.empty()) return Choice::one;
            Write("\a");
            continue;
        }
        if (c != 0) {
            uint8_t n = static_cast<uint8_t>(editor_hooks.translate_char(c));
            if (n != 0) {
                note = n;
                audition(br, n);
            }
            continue;
        }
        // The second code of an extended key is waiting already.
        const uint8_t scan = static_cast<uint8_t>(ReadKey());
        switch (scan) {
        case bios_key::alt_a:
            return Choice::from_here;
        case bios_key::up:
            move_to(br, br.cur - 1);
            break;
        case bios_key::down:
            move_to(br, br.cur + 1);
            break;
        case bios_key::pgup:
            move_to(br, br.cur - kLines);
            break;
        case bios_key::pgdn:
            move_to(br, br.cur + kLines);
            break;
        case bios_key::home:
            move_to(br, 0);
            break;
        case bios_key::end:
            move_to(br, static_cast<int>(br.bank.entries.size()) - 1);
            break;
        case bios_key::f10:
            Release_note(Current_Chan);
            break;
        }
    }
}

std::string hex2(int i) {
    return std::string{HexChars[i / 16], HexChars[i % 16]};
}

// Shows the notes one line after another on the message line: each full line waits for a
// key, the last stays until the next key of the editor.
void tell(const std::vector<std::string> &notes) {
    std::string line;
    for (const std::string &n : notes) {
        if (!line.empty() && line.size() + 2 + n.size() > 47) {
            message(line);
            if (editor_hooks.ReadKey2() == 0) editor_hooks.ReadKey2();
            line.clear();
        }
        line += (line.empty() ? "" : "; ") + n;
    }
    if (!line.empty()) message(line);
}

void take_one(const Browser &br) {
    const ImportedInstrument &m = br.imported[br.cur];
    std::vector<std::string> notes = m.notes;
    if (m.rhythm) notes.push_back(kRhythmNote);
    take_imported(m, notes);
    zerlegen(work_instrument);
    show_all();
    on();
    New_definition();
    tell(notes);
}

void take_from_here(const Browser &br) {
    ins_type current;
    PascalString<16> current_name;
    int k = Current_ins, taken = 0, with_notes = 0, without_list = 0;
    bool rhythm = false;
    for (size_t i = br.cur; i < br.imported.size() && k <= 31; ++i) {
        const ImportedInstrument &m = br.imported[i];
        if (!m.refusal.empty()) continue;
        std::vector<std::string> lost;
        take_imported(m, lost);
        without_list += lost.empty() ? 0 : 1;
        with_notes += m.notes.empty() ? 0 : 1;
        rhythm = rhythm || m.rhythm;
        if (k == Current_ins) {
            std::memcpy(current, work_instrument, inssize);
            current_name = work_name;
        } else {
            std::memcpy(Instrument[k], work_instrument, inssize);
            Ins_names[k] = work_name;
        }
        ++k;
        ++taken;
    }
    if (taken == 0) {
        message("No entry there can be taken");
        return;
    }
    std::memcpy(work_instrument, current, inssize);
    work_name = current_name;
    zerlegen(work_instrument);
    show_all();
    on();
    New_definition();
    std::vector<std::string> notes = {"Took " + std::to_string(taken) + " into " +
                                      hex2(Current_ins) + ".." + hex2(k - 1)};
    if (with_notes > 0) notes.push_back(std::to_string(with_notes) + " with notes, see the list");
    if (without_list > 0)
        notes.push_back("arpeggio table full: " + std::to_string(without_list) + " without list");
    if (rhythm) notes.push_back(kRhythmNote);
    tell(notes);
}
Choice run_list(Browser &br) {
    listening = &br;
    Choice c = list_keys(br);
    listening = nullptr;
    return c;
}
} // namespace

void browse_bank() {
    Browser br;
    if (!choose_bank(br.bank, br.file)) return;
    if (br.bank.entries.empty()) {
        instrument_message(br.file + ": no entries");
        return;
    }
    for (const BankEntry &e : br.bank.entries) br.imported.push_back(import_bank_entry(e));
    std::memcpy(br.values, arpeggio, sizeof arpeggio);
    std::memcpy(br.commands, acommands, sizeof acommands);

    void *under = nullptr;
    SaveScreen(19, 4, 60, 20, under);
    Window(20, 5, 60, 20);
    draw_panel(br);
    const Choice choice = run_list(br);
    Window(1, 1, 90, 30);
    if (under != nullptr)
        RestoreScreen(19, 4, 60, 20, under);
    else
        redraw();

    restore_tables(br);
    channel_acurpos[Current_Chan] = 0;
    clear_all_voices();
    if (choice == Choice::one) take_one(br);
    if (choice == Choice::from_here) take_from_here(br);
    if (choice == Choice::none) New_definition();
}

} // namespace instrument_editor
} // namespace vemo
