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
// Entries follow the field order of EditorHooks; swapping two of equal signature would still
// compile.
constexpr EditorHooks kStandIns = {
    console_key, nothing,    no_note, no_card, no_card_begun, escaped, escaped,  nothing,
    no_row,      no_message, nothing, nothing, nothing,       nothing, no_cells, no_cells};
} // namespace

EditorHooks editor_hooks = kStandIns;

void reset_editor_hooks() {
    editor_hooks = kStandIns;
}

} // namespace vemo
