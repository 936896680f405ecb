// The instrument editor: the working instrument, its keys, the number and switch entries,
// and the audition notes that let the user hear every change at once. Each change is a step
// of the undo history; Ctrl+Z and Ctrl+Y undo and redo the steps made here and in the
// arpeggio editor.
#include "instrument/instrument_editor.h"

#include <cstring>
#include <string>

#include "engine/chip_driver.h"
#include "engine/instrument_record.h"
#include "engine/midi_notes.h"
#include "engine/note_input.h"
#include "engine/voice_control.h"
#include "files/banks/bank_commands.h"
#include "files/instrument_file.h"
#include "files/song_history.h"
#include "files/song_view.h"
#include "instrument/arpeggio_editor.h"
#include "instrument/bank_browser.h"
#include "instrument/instrument_fields.h"
#include "instrument/instrument_screen.h"
#include "platform/console.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"
#include "screen/editor_hooks.h"

namespace vemo {

namespace instrument_editor {
uint8_t note;
ins_type copy_ins;
pattern buffer;

namespace {
void colours_normal() {
    TextColor(7);
    TextBackground(0);
}

void colours_field() {
    TextColor(15);
    TextBackground(1);
}

// Moves the highlight to cursor position p.
void go_to(int p) {
    off();
    pos = p;
    on();
}

// While notes are sounding in the editor, the song's instrument follows every change.
void store_if_playing() {
    if (play_mode) std::memcpy(Instrument[Current_ins], work_instrument, inssize);
}

// The working record rebuilt and loaded into `voice`; every voice reloads its instrument
// before its next keyboard note.
// A record into `voice`; every voice then reloads its instrument before its next keyboard
// note.
void load_voice(const uint8_t *r, int voice) {
    Mute_voice(voice);
    Init_Instrument(r, voice, static_cast<uint8_t>(Current_ins));
    for (uint8_t &i : channel_ins) i = 32;
}

void define_voice(int voice) {
    zusammenbauen(work_instrument);
    load_voice(work_instrument, voice);
    colours_normal();
    clear_message();
}

int digits_of(uint8_t m) {
    return m >= 100 ? 3 : m >= 10 ? 2 : 1;
}

void Get(int field_pos) {
    FieldInfo info = field_info(field_pos);
    int x = 30 + 15 * info.column, y = info.row + 3;
    colours_field();
    for (;;) {
        write_at(x, y, "   ");
        GotoXY(x, y);
        std::string text;
        if (!editor_hooks.myread(text, static_cast<uint16_t>(digits_of(info.maximum)), '0', '9'))
            break;
        if (!text.empty()) {
            int v = std::stoi(text);
            field(field_pos) = static_cast<uint8_t>(v > 255 ? 255 : v);
            break;
        }
        Write("\a");
    }
    // A loaded record may hold more than the field takes; any entry brings it into range.
    if (field(field_pos) > info.maximum) field(field_pos) = info.maximum;
    show(field_pos);
    colours_normal();
    on();
    New_definition();
    store_if_playing();
}

void Get2(int field_pos) {
    field(field_pos) ^= 1;
    colours_normal();
    show2(field_pos);
    on();
    New_definition();
    store_if_playing();
}

void get_field(int field_pos) {
    if (field_info(field_pos).is_switch)
        Get2(field_pos);
    else
        Get(field_pos);
}

void get_name() {
    colours_field();
    GotoXY(28, 20);
    std::string text;
    if (editor_hooks.myread(text, 16, 1, 255)) {
        text.resize(16, ' ');
        work_name.set(text);
    }
    colours_normal();
    show_name();
    on();
}

void get_arp_start() {
    colours_field();
    GotoXY(15, 18);
    editor_hooks.GetCard(work_instrument[ins_record::arpeggio_start_byte], 255);
    colours_normal();
    show_all();
    on();
}

void get_arp_speed() {
    colours_field();
    GotoXY(39, 18);
    uint8_t &speed = work_instrument[ins_record::arpeggio_speed_byte];
    editor_hooks.GetCard(speed, 32);
    if (speed == 0) speed = 1;
    show_all();
    on();
}

void load_file() {
    if (LoadIns()) {
        zerlegen(work_instrument);
        redraw();
        New_definition();
    }
    colours_normal();
}

void arp_editor() {
    edit_arp();
    redraw();
}

// The audition note: the keyboard note of the pattern editor, with the list of the record
// loaded (the working record's, so an arpeggio being edited is heard at once).
void my_play(uint8_t n, int ch, const uint8_t *r) {
    if (n < 1 || n > 96) return;
    bool was_on = interrupts_enabled();
    cli();
    uint8_t i = channel_ins[ch];
    if (i > 31) i = static_cast<uint8_t>(Current_ins);
    if (!play_mode && valid_instrument(i))
        ausschlag[n] = ins_record::analyzer_height(Instrument[i]);
    channel_acurpos[ch] = ins_record::arpeggio_start(r);
    channel_aspeed[ch] = ins_record::arpeggio_speed(r);
    channel_acursp[ch] = 0;
    channel_note[ch] = n;
    Play_Note(ch, n);
    if (was_on) sti();
}

// The note on a loaded voice, at `level`, its list stepped by the timer hook.
void sound_loaded(const uint8_t *r, uint8_t n, int voice, int level) {
    set_note_level(voice, level);
    my_play(n, voice, r);
    play_mode = true;
}

bool audible(uint8_t n, int voice) {
    return n >= 1 && n <= 96 && voice >= 0 && voice < 9;
}

// The note keys: the note of the key's position (0 for no note key, which only clears the
// note name).
void note_key(char c) {
    audition_note(static_cast<uint8_t>(editor_hooks.translate_char(c)), Current_Chan, kNoLevel);
}

void switch_instrument(int step);

// A note event while the editor waits for a key: a note-on auditions on the cursor's voice,
// the notes of a chord on the voices after it; a program change switches to its instrument
// as + and - do. The transport of a sequencer plays nothing here.
int audition_event(const NoteEvent &e) {
    if (e.kind == NoteEventKind::program_change) {
        if (e.program >= 1 && e.program <= 31 && e.program != Current_ins) {
            switch_instrument(e.program - Current_ins);
            editor_hooks.cursor_off();
        }
        return kNoVoice;
    }
    if (e.kind != NoteEventKind::note || !e.on) return kNoVoice;
    const int voice = chord_voice(Current_Chan);
    if (voice == kNoVoice) return kNoVoice;
    audition_note(e.note, voice, e.level);
    editor_hooks.cursor_off();
    return voice;
}

void switch_instrument(int step) {
    std::memcpy(Instrument[Current_ins], work_instrument, inssize);
    Ins_names[Current_ins] = work_name;
    Current_ins = static_cast<uint16_t>(Current_ins + step);
    channel_acurpos[Current_Chan] = 0;
    clear_all_voices();
    work_name = Ins_names[Current_ins];
    new_instrument();
}

void jumpright() {
    int p = pos;
    if (p <= 23)
        p ^= 1;
    else if (p == 27 || p == 28)
        ++p;
    else if (p == 29)
        p = 27;
    else if (p == 32)
        p = 33;
    go_to(p);
}

void jumpleft() {
    int p = pos;
    if (p <= 23)
        p ^= 1;
    else if (p == 27)
        p = 29;
    else if (p == 28 || p == 29)
        --p;
    else if (p == 33)
        p = 32;
    go_to(p);
}

void jumpdown() {
    int p = pos;
    if (p <= 21)
        p += 2;
    else if (p == 22)
        p = 24;
    else if (p == 24)
        p = 25;
    else if (p == 25)
        p = 33;
    else if (p == 26)
        p = 28;
    else if (p >= 27 && p <= 29)
        p = 31;
    else if (p == 32 || p == 33)
        p = 26;
    go_to(p);
}

void jumpup() {
    int p = pos;
    if (p >= 2 && p <= 23)
        p -= 2;
    else if (p == 24)
        p = 22;
    else if (p == 25)
        p = 24;
    else if (p == 26)
        p = 33;
    else if (p >= 27 && p <= 29)
        p = 26;
    else if (p == 31)
        p = 28;
    else if (p == 32 || p == 33)
        p = 25;
    go_to(p);
}

// Field keys of column 0 ("A" ...) and of column 1 (Ctrl-A ...): the cursor position.
int field_of_key(char c) {
    static const char column0[] = "ADSRWVFLIJUC";
    static const char column1[] = {1, 4, 19, 18, 23, 22, 6, 12, 9, 10, 21, 3};
    for (int row = 0; row < 12; ++row) {
        if (c == column0[row]) return 2 * row;
        if (c == column1[row]) return 2 * row + 1;
    }
    if (c == 'M') return 24;
    if (c == 'B') return 25;
    return -1;
}

// The step of the undo history a key makes, and the field it is made at; null for a key that
// changes nothing of the song (the arpeggio editor makes its own steps).
const char *step_of_key(char c, bool extended, int &at) {
    at = pos;
    if (extended) {
        if (static_cast<uint8_t>(c) == bios_key::alt_l) {
            at = 27;
            return "load instrument";
        }
        if (static_cast<uint8_t>(c) == bios_key::alt_b) return "instrument from a bank";
        return static_cast<uint8_t>(c) == bios_key::f4 ? "paste instrument" : nullptr;
    }
    if (c != 13) {
        at = field_of_key(c);
        if (at >= 0) return field_label(at);
        at = c == 'N' ? 26 : c == 'E' ? 32 : c == 'P' ? 33 : -1;
        if (at < 0) return nullptr;
    }
    if (at <= 25) return field_label(at);
    switch (at) {
    case 26:
        return "instrument name";
    case 27:
        return "load instrument";
    case 32:
        return "arpeggio start";
    case 33:
        return "arpeggio speed";
    }
    return nullptr;
}

// A message on the message line (an undo's, a bank's), until the next key.
bool message_shown = false;

// Ctrl+Z / Ctrl+Y: the steps made here and in the arpeggio editor. The editor goes to the
// instrument and the field of the step; the arpeggio editor's steps show on its field.
void undo_step(bool redo) {
    HistoryEntry e;
    if (!(redo ? history_next_redo(e) : history_next_undo(e))) {
        message(redo ? "Nothing to redo" : "Nothing to undo");
        return;
    }
    const HistoryScope scope = e.place.scope;
    if (scope != HistoryScope::instrument && scope != HistoryScope::arpeggio) {
        message(redo ? "Nothing to redo here" : "Nothing to undo here");
        return;
    }
    if (e.place.ins != Current_ins && valid_instrument(e.place.ins))
        switch_instrument(e.place.ins - Current_ins);
    if (redo)
        history_redo(e);
    else
        history_undo(e);
    zerlegen(work_instrument);
    redraw();
    go_to(scope == HistoryScope::arpeggio ? 31 : e.place.view[0]);
    New_definition();
    store_if_playing();
    message(std::string(redo ? "Redo: " : "Undo: ") + e.label);
}

// Enter: the action of the field under the cursor. True when it leaves the editor.
bool enter_on_field() {
    if (pos <= 25) {
        get_field(pos);
        return false;
    }
    switch (pos) {
    case 26:
        get_name();
        break;
    case 27:
        load_file();
        break;
    case 28:
        SaveIns();
        break;
    case 29:
        return true;
    case 31:
        arp_editor();
        break;
    case 32:
        get_arp_start();
        break;
    case 33:
        get_arp_speed();
        break;
    }
    return false;
}

bool extended_key(uint8_t scan) {
    switch (scan) {
    case bios_key::alt_e:
        go_to(31);
        clear_all_voices();
        arp_editor();
        break;
    case bios_key::alt_s:
        go_to(28);
        clear_all_voices();
        SaveIns();
        break;
    case bios_key::alt_l:
        go_to(27);
        clear_all_voices();
        load_file();
        break;
    case bios_key::alt_b:
        clear_all_voices();
        browse_bank();
        break;
    case bios_key::alt_k:
        clear_all_voices();
        SaveBank();
        break;
    case bios_key::f2:
        std::memcpy(copy_ins, work_instrument, inssize);
        break;
    case bios_key::f4:
        std::memcpy(work_instrument, copy_ins, inssize);
        zerlegen(work_instrument);
        New_definition();
        show_all();
        on();
        break;
    case bios_key::f10:
        release_note_on(Current_Chan, kAnyNote);
        break;
    case bios_key::alt_v: // a key of our own
        message(toggle_midi_velocity());
        break;
    case bios_key::shift_f1:
        if (keyboard_shift < 84) keyboard_shift += 12;
        colours_normal();
        editor_hooks.show_shift();
        break;
    case bios_key::alt_f1:
        if (keyboard_shift > 0) keyboard_shift -= 12;
        colours_normal();
        editor_hooks.show_shift();
        break;
    case bios_key::right:
        jumpright();
        break;
    case bios_key::left:
        jumpleft();
        break;
    case bios_key::down:
        jumpdown();
        break;
    case bios_key::up:
        jumpup();
        break;
    }
    return false;
}
} // namespace

void New_definition() {
    define_voice(Current_Chan);
}

void audition_note(uint8_t n, int voice, int level) {
    note = n;
    if (audible(n, voice)) {
        define_voice(voice);
        sound_loaded(work_instrument, n, voice, level);
    }
    colours_normal();
    write_at(3, 23, StringTab[n < 97 ? n : 0].data());
}

void audition_record(const uint8_t *r, uint8_t n, int voice, int level) {
    if (!audible(n, voice)) return;
    load_voice(r, voice);
    sound_loaded(r, n, voice, level);
}

void redraw() {
    colours_normal();
    show_window();
    show_all();
    on();
}

void message(const std::string &text) {
    colours_normal();
    clear_message();
    write_at(3, 23, text.substr(0, 47));
    message_shown = true;
}

void new_instrument() {
    std::memcpy(work_instrument, Instrument[Current_ins], inssize);
    zerlegen(work_instrument);
    show_all();
    on();
    New_definition();
}

void open_editor() {
    if (!valid_instrument(Current_ins)) Current_ins = 1;
    colours_normal();
    ClrScr();
    show_window();
    pos = 0;
    work_name = Ins_names[Current_ins];
    new_instrument();
    std::memcpy(copy_ins, work_instrument, inssize);
    play_mode = false;
    std::memcpy(buffer, work_pattern, sizeof buffer);
    // From now on the working record is the current instrument of the song.
    instrument_in_work = true;
    editor_hooks.cursor_off();
}

bool handle_key(char c, bool extended) {
    if (message_shown) {
        message_shown = false;
        colours_normal();
        clear_message();
    }
    if (!extended && (c == kUndoKey || c == kRedoKey)) {
        undo_step(c == kRedoKey);
        editor_hooks.cursor_off();
        return false;
    }
    int at = 0;
    const char *step = step_of_key(c, extended, at);
    if (step != nullptr) history_begin(step, HistoryScope::instrument, at);
    bool leave = false;
    if (extended) {
        leave = extended_key(static_cast<uint8_t>(c));
    } else if (c == 27) {
        leave = true;
    } else if (c == 13) {
        leave = enter_on_field();
    } else if (int p = field_of_key(c); p >= 0) {
        go_to(p);
        get_field(p);
    } else if (c == 'N') {
        go_to(26);
        get_name();
    } else if (c == 'E') {
        go_to(32);
        clear_all_voices();
        get_arp_start();
    } else if (c == 'P') {
        go_to(33);
        get_arp_speed();
    } else if (c == '+') {
        if (Current_ins < 31) switch_instrument(1);
    } else if (c == '-') {
        if (Current_ins > 1) switch_instrument(-1);
    } else {
        note_key(c);
    }
    if (step != nullptr) history_end();
    editor_hooks.cursor_off();
    return leave;
}

void close_editor() {
    Ins_names[Current_ins] = work_name;
    std::memcpy(Instrument[Current_ins], work_instrument, inssize);
    instrument_in_work = false;
    play_mode = false;
    clear_all_voices();
    std::memcpy(work_pattern, buffer, sizeof buffer);
}
} // namespace instrument_editor

void define_instrument() {
    using namespace instrument_editor;
    open_editor();
    for (;;) {
        char c;
        bool extended;
        {
            // While the editor waits for its own keys (not in the dialogs it opens), note
            // events from another source audition the working instrument.
            NoteFocus audition(audition_event);
            c = editor_hooks.ReadKey2();
            extended = c == 0;
            if (extended) c = editor_hooks.ReadKey2();
        }
        if (handle_key(c, extended)) break;
    }
    close_editor();
}

} // namespace vemo
