// The note entry at the cursor and the main screen's handling of note events.
#include "editor/note_entry.h"

#include "editor/block_highlight.h"
#include "editor/key_tables.h"
#include "editor/main_program.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "editor/play_keys.h"
#include "engine/effect_numbers.h"
#include "engine/playback.h"
#include "engine/song_model.h"
#include "files/song_history.h"
#include "platform/scan_codes.h"

namespace vemo {

namespace {
// The cursor's voice when it may take a note: an existing voice that is switched on.
int cursor_voice() {
    return Current_Chan < 9 && channel_active[Current_Chan] ? Current_Chan : kNoVoice;
}

bool has_effect(const data_type &cell) {
    return cell.effect != 0 || cell.p1 != 0 || cell.p2 != 0;
}

// The note in the cell of `voice` on the cursor's row, sounding, inside an open step.
void put_note(uint8_t note, int voice, int level) {
    start_note(note, voice, level);
    data_type &cell = work_pattern[Current_line < 64 ? Current_line : 63][voice];
    cell.note = note;
    cell.ins = static_cast<uint8_t>(Current_ins);
    if (level >= 0 && !has_effect(cell)) {
        const int v = level < 63 ? level : 63;
        cell.effect = effect::set_volume;
        cell.p1 = static_cast<uint8_t>(v >> 4);
        cell.p2 = static_cast<uint8_t>(v & 15);
    }
    play_mode = true;
}

// A chord in edit mode: its notes go into the cells of one row, the first into the cursor's
// voice, each further one into the next switched-on voice to the right (wrapping after the
// ninth) that the chord has not filled; the cursor moves by the step once, when its last key
// is released. The chord is one step of the undo history, from its first note-on to that
// release, unless a key or another action ends the step before: the notes after go into a
// step of their own.
struct EditChord {
    bool open = false;
    int last = 0;      // the voice of its latest note
    uint16_t used = 0; // the voices it filled, one bit each
    uint64_t step = 0; // the history action its notes go into (history_open_action), 0: none
} g_chord;

int next_chord_voice() {
    for (int i = 1; i < 9; ++i) {
        const int v = (g_chord.last + i) % 9;
        if (channel_active[v] && !(g_chord.used & (1u << v))) return v;
    }
    return kNoVoice;
}

int edit_note_on(const NoteEvent &e) {
    if (notes_held() == 0) {
        end_chord_step();
        g_chord = EditChord{};
    }
    const int voice = g_chord.open ? next_chord_voice() : cursor_voice();
    if (voice == kNoVoice || e.note < 1 || e.note > 96) return kNoVoice;
    if (g_chord.step == 0 || history_open_action() != g_chord.step) {
        history_begin("note entry", HistoryScope::main);
        g_chord.step = history_open_action();
    }
    put_note(e.note, voice, e.level);
    g_chord.open = true;
    g_chord.last = voice;
    g_chord.used = static_cast<uint16_t>(g_chord.used | (1u << voice));
    show_cursor_line();
    return voice;
}

// A note-off: the last key of a chord entered in edit mode moves the cursor by the step and
// ends the chord's step.
void chord_released() {
    if (!g_chord.open || notes_held() > 1) return;
    pattern_down();
    block_highlight_follow_cursor();
    end_chord_step();
    g_chord = EditChord{};
}

// Program change: the instrument becomes current, as the instrument keys (+, -) make it.
void select_instrument(const NoteEvent &e, void (*show)()) {
    if (e.program < 1 || e.program > 31) return;
    Current_ins = e.program;
    show();
}

void show_instrument() {
    show_ins_num();
    position_cursor();
}

// The key of the main key table that `e` acts as: MIDI Start as Ctrl-P (the song from its
// beginning), Continue as Alt-P (from the current order position).
void play_key(const NoteEvent &e) {
    if (e.kind == NoteEventKind::start) {
        ch = 'P' & 0x1F;
        dispatch_char_key();
    } else if (e.kind == NoteEventKind::resume) {
        ch = static_cast<char>(bios_key::alt_p);
        dispatch_extended_key();
    }
}
} // namespace

void enter_note(uint8_t note, int voice, int level, bool step) {
    if (note < 1 || note > 96 || voice < 0 || voice > 8) return;
    history_begin("note entry", HistoryScope::main);
    put_note(note, voice, level);
    if (step) pattern_down();
    history_end();
}

void end_chord_step() {
    if (g_chord.step != 0 && history_open_action() == g_chord.step) history_end();
    g_chord.step = 0;
}

int main_screen_note(const NoteEvent &e) {
    switch (e.kind) {
    case NoteEventKind::note:
        break;
    case NoteEventKind::program_change:
        select_instrument(e, show_instrument);
        return kNoVoice;
    default:
        end_chord_step();
        play_key(e);
        return kNoVoice;
    }
    if (!e.on) {
        chord_released();
        return kNoVoice;
    }
    if (edit) return edit_note_on(e);
    const int voice = chord_voice(cursor_voice());
    if (voice != kNoVoice) sound_note(e.note, voice, e.level);
    return voice;
}

int playing_note(const NoteEvent &e) {
    switch (e.kind) {
    case NoteEventKind::note:
        break;
    case NoteEventKind::program_change:
        select_instrument(e, show_ins_num);
        return kNoVoice;
    case NoteEventKind::start: // again from the beginning
        play_from_start_after_stop();
        playback_request_stop();
        return kNoVoice;
    case NoteEventKind::stop:
        playback_request_stop();
        return kNoVoice;
    case NoteEventKind::resume: // it plays already
        return kNoVoice;
    }
    if (!e.on) {
        chord_released();
        return kNoVoice;
    }
    const int voice = edit ? kNoVoice : chord_voice(cursor_voice());
    if (voice != kNoVoice) sound_note(e.note, voice, e.level);
    return voice;
}

} // namespace vemo
