#pragma once
// The editor's routines that the dialogs below it call: the tick-paced key reader, the note
// keys, the input fields and the parts of the main screen a dialog redraws or reports on.
// screen, files and instrument sit below the editor, so they reach these through this table,
// which the editor fills at start-up (install_editor_hooks). Until then keys come straight
// from the console, the fields act as if Esc was typed and the screen routines do nothing.
#include <cstdint>
#include <string>

namespace vemo {

struct EditorHooks {
    // Keyboard input.
    char (*ReadKey2)();                 // waits a tick before each look for a key, reads it
    void (*cursor_off)();               // text cursor parked outside the dialog
    uint16_t (*translate_char)(char c); // note of the last note key, 0 for none
    // Input fields at the text cursor. A text field types the character codes r1..r2;
    // Ctrl+Backspace (code 127) empties it.
    void (*GetCard)(uint8_t &value, uint8_t max);
    void (*GetCardsofttouch)(uint8_t &value, uint8_t max, char beg);
    bool (*myread)(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2);
    bool (*myread3)(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2);
    // The main screen.
    void (*show_top)();        // header redrawn whole
    void (*show_page)(int l);  // pattern view centred on row l
    void (*clearline)(bool a); // message row restored
    void (*position_cursor)(); // text cursor back into the pattern
    void (*show_bpm)();
    void (*show_order)();
    void (*show_shift)();
    void (*hilite)(int x, int y, int l); // l cells white on blue
    void (*lolite)(int x, int y, int l); // and back to light grey on black
};
extern EditorHooks editor_hooks;

// The lowest character code a file-name field types: control characters (1..31, and 127,
// which empties a field) never go into a name on disk.
constexpr uint8_t kFileNameFirst = 32;

// Every entry back to its stand-in.
void reset_editor_hooks();

} // namespace vemo
