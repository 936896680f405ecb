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

// A chord in edit mode: its notes go into the cells of one row, the first into the cursor's
// voice, each further one into the next switched-on voice to the right (wrapping after the
// ninth) that the chord has not filled; the cursor moves by the step once, when its last key
// is released.
struct EditChord {
    bool open = false;
    int last = 0;      // the voice of its latest note
    uint16_t used = 0; // the voices it filled, one bit each
} g_chord;

int next_chord_voice() {
    for (int i = 1; i < 9; ++i) {
        const int v = (g_chord.last + i) % 9;
        if (channel_active[v] && !(g_chord.used & (1u << v))) return v;
    }
    return kNoVoice;
}

int edit_note_on(const NoteEvent &e) {
    if (notes_held() == 0) g_chord = EditChord{};
    const int voice = g_chord.open ? next_chord_voice() : cursor_voice();
    if (voice == kNoVoice) return kNoVoice;
    enter_note(e.note, voice, e.level, false);
    g_chord.open = true;
    g_chord.last = voice;
    g_chord.used = static_cast<uint16_t>(g_chord.used | (1u << voice));
    show_cursor_line();
    return voice;
}

// A note-off: the last key of a chord entered in edit mode moves the cursor by the step.
void chord_released() {
    if (!g_chord.open || notes_held() > 1) return;
    g_chord = EditChord{};
    pattern_down();
    block_highlight_follow_cursor();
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
    if (step) pattern_down();
    play_mode = true;
    history_end();
}

int main_screen_note(const NoteEvent &e) {
    switch (e.kind) {
    case NoteEventKind::note:
        break;
    case NoteEventKind::program_change:
        select_instrument(e, show_instrument);
        return kNoVoice;
    default:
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
