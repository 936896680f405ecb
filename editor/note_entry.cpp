// The note entry at the cursor and the main screen's handling of note events.
#include "editor/note_entry.h"

#include "editor/block_highlight.h"
#include "editor/main_program.h"
#include "editor/pattern_editing.h"
#include "engine/effect_numbers.h"
#include "engine/song_model.h"
#include "files/song_history.h"

namespace vemo {

namespace {
// The cursor's voice when it may take a note: an existing voice that is switched on.
int cursor_voice() {
    return Current_Chan < 9 && channel_active[Current_Chan] ? Current_Chan : kNoVoice;
}

bool has_effect(const data_type &cell) {
    return cell.effect != 0 || cell.p1 != 0 || cell.p2 != 0;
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
    const int voice = cursor_voice();
    if (!e.on || voice == kNoVoice) return kNoVoice;
    if (!edit) {
        sound_note(e.note, voice, e.level);
        return voice;
    }
    enter_note(e.note, voice, e.level, true);
    block_highlight_follow_cursor();
    return voice;
}

int playing_note(const NoteEvent &e) {
    const int voice = cursor_voice();
    if (!e.on || edit || voice == kNoVoice) return kNoVoice;
    sound_note(e.note, voice, e.level);
    return voice;
}

} // namespace vemo
