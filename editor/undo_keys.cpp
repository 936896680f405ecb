#include "editor/undo_keys.h"

#include <string>

#include "editor/main_screen.h"
#include "engine/song_model.h"
#include "engine/voice_control.h"
#include "files/song_history.h"
#include "screen/message_row.h"

namespace vemo {

namespace {
// The main screen after a step: a step of the main screen has put the cursor where it was
// made; for the order list the order position goes to the changed entry, for an instrument
// or an arpeggio list the current instrument to the one that was edited.
void show_step(const HistoryEntry &e) {
    const HistoryPlace &p = e.place;
    if (p.scope == HistoryScope::order) {
        int at = p.view[0] + p.view[1];
        if (at >= 0 && at < 128) Order = static_cast<uint16_t>(at);
    } else if (p.scope != HistoryScope::main && valid_instrument(p.ins)) {
        Current_ins = p.ins;
    }
    // An instrument may sound different now: every voice loads its instrument again before
    // its next keyboard note.
    for (uint8_t &i : channel_ins) i = 32;
    show_top();
    show_page(Current_line);
    position_cursor();
}

void step(bool redo) {
    HistoryEntry e;
    switch (redo ? history_redo(e) : history_undo(e)) {
    case HistoryResult::nothing:
        message_row_show(redo ? "Nothing to redo" : "Nothing to undo", false);
        break;
    case HistoryResult::out_of_memory:
        message_row_show(redo ? "Out of Memory! Nothing was redone."
                              : "Out of Memory! Nothing was undone.",
                         true);
        break;
    case HistoryResult::done:
        show_step(e);
        message_row_show(std::string(redo ? "Redo: " : "Undo: ") + e.label, false);
        break;
    }
}
} // namespace

void undo_key() {
    step(false);
}

void redo_key() {
    step(true);
}

} // namespace vemo
