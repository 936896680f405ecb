/*
 * Gives the editor's call table a working function in each entry from program start, so that
 * dialogs can call through it without null checks before the editor has put its own routines in.
 */
#include "screen/editor_hooks.h"

#include "platform/keyboard.h"

namespace vemo {

namespace {
char console_key() {
    return ReadKey();
}
void nothing() {}
void no_row(int) {}
void no_cells(int, int, int) {}
void no_message(bool) {}
uint16_t no_note(char) {
    return 0;
}
void no_card(uint8_t &, uint8_t) {}
void no_card_begun(uint8_t &, uint8_t, char) {}
bool escaped(std::string &, uint16_t, uint8_t, uint8_t) {
    return false;
}
constexpr EditorHooks kStandIns = {
    .ReadKey2 = console_key,
    .cursor_off = nothing,
    .translate_char = no_note,
    .GetCard = no_card,
    .GetCardsofttouch = no_card_begun,
    .myread = escaped,
    .myread3 = escaped,
    .show_top = nothing,
    .show_page = no_row,
    .clearline = no_message,
    .position_cursor = nothing,
    .show_bpm = nothing,
    .show_order = nothing,
    .show_shift = nothing,
    .hilite = no_cells,
    .lolite = no_cells,
};
} // namespace

EditorHooks editor_hooks = kStandIns;

void reset_editor_hooks() {
    editor_hooks = kStandIns;
}

} // namespace vemo
