#pragma once
// The instrument editor's window: frame and labels, the field values, the cursor highlight.
#include <string_view>

namespace vemo {

namespace instrument_editor {
extern int pos; // the field under the cursor, 0..33 (30 unused)

void show_window();
// The value of number / switch field `pos` (0..25) at its place.
void show(int field_pos);
void show2(int field_pos);
// Every field, the arpeggio start and speed, the instrument number and the name.
void show_all();
// The highlight stretch of cursor position p (0-based column and row, length).
void calcpos(int p, int &x, int &y, int &l);
void on();
void off();
// Text at a 1-based screen position in the current colours.
void write_at(int x, int y, std::string_view text);
// The instrument name at column 28, row 20, after 16 blanks.
void show_name();
// 47 blanks on the message line (column 3, row 23).
void clear_message();
} // namespace instrument_editor

} // namespace vemo
