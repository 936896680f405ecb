#pragma once
// The main screen: header with menu and status fields, the 23-row pattern view, the note
// analyzer and the level bars.
#include <cstdint>

namespace vemo {

void BiosGotoXY(uint8_t x, uint8_t y);
void Show_line(int l, int d);
void Show_line2(int l, int d);
void Show_special_line(int l, int d);
// The cursor's row drawn again (after a change made without moving the cursor).
void show_cursor_line();
void Show_empty_line(int d);
void show_page(int l);
void show_on_off(int c);
void clearline(bool a);
void hilite(int x, int y, int l);
void lolite(int x, int y, int l);
void calcpos(int p, int &x, int &y, int &l);
void position_cursor();
void show_bpm();
void init_ausschlag();
void do_ausschlag();
void do_bars();
void show_pattern_num();
void show_shift();
void show_ins_num();
void show_memory();
void show_time();
void show_order();
void on();
void off();
void show_top();
// One-row scrolls of the pattern view, moving whole cells (characters and attributes):
// up moves rows 9..18 to 8..17 and 21..30 to 20..29; down the other way.
void scroll_view_up();
void scroll_view_down();

} // namespace vemo
