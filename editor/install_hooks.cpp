/*
 * Fills playback_hooks and editor_hooks with the editor's routines. Several, such as show_page and
 * position_cursor, stand in both tables, so both sets of callers draw through the same code. Most
 * entries are editor functions used directly; two small adapters supply the key test and the note
 * message.
 */
#include "editor/install_hooks.h"

#include "editor/input_fields.h"
#include "editor/keyboard_input.h"
#include "editor/main_screen.h"
#include "editor/note_entry.h"
#include "editor/pattern_editing.h"
#include "engine/playback_hooks.h"
#include "engine/song_model.h"
#include "screen/editor_hooks.h"
#include "screen/message_row.h"

namespace vemo {

namespace {
// The bound is tested first, so a code of 128 or more counts as not held and never indexes the
// table.
bool key_held(uint8_t scan) {
    return scan < 128 && key_condition_table[scan] == 1;
}

// Alt+V while playing: its note on the message row.
void show_note(const char *text) {
    message_row_show(text, false);
}
} // namespace

// Each table is assigned whole, which replaces every earlier entry; a second call just sets the
// same values again. Designated initializers must follow the order in which the members are
// declared.
void install_editor_hooks() {
    playback_hooks = {
        .show_page = show_page,
        .show_bpm = show_bpm,
        .position_cursor = position_cursor,
        .show_order = show_order,
        .show_pattern_num = show_pattern_num,
        .show_ins_num = show_ins_num,
        .show_time = show_time,
        .init_ausschlag = init_ausschlag,
        .do_ausschlag = do_ausschlag,
        .do_bars = do_bars,
        .pattern_down = pattern_down,
        .Toggle_Channel = Toggle_Channel,
        .key_held = key_held,
        .note_event = playing_note,
        .show_note = show_note,
    };
    editor_hooks = {
        .ReadKey2 = ReadKey2,
        .cursor_off = cursor_off,
        .translate_char = translate_char,
        .GetCard = GetCard,
        .GetCardsofttouch = GetCardsofttouch,
        .myread = myread,
        .myread3 = myread3,
        .show_top = show_top,
        .show_page = show_page,
        .clearline = clearline,
        .position_cursor = position_cursor,
        .show_bpm = show_bpm,
        .show_order = show_order,
        .show_shift = show_shift,
        .hilite = hilite,
        .lolite = lolite,
    };
}

} // namespace vemo
