#pragma once
// Small text-screen tools of the file requester: saving and restoring a rectangle of cells,
// writing in given colours, solid boxes, single-line frames, a one-line text editor and a
// proportional bar. SaveScreen and RestoreScreen take absolute cells counted from 0; all
// others take positions in the console window counted from 1 and write through it.
#include <cstdint>
#include <string>

namespace vemo {

// Copies the cells x1..x2 × y1..y2 into a new heap block returned in `p` (nullptr for an
// empty rectangle or when the heap has no room).
void SaveScreen(int x1, int y1, int x2, int y2, void *&p);
// Puts the cells of `p` back into the same rectangle and releases the block.
void RestoreScreen(int x1, int y1, int x2, int y2, void *&p);
// The size in bytes of the block SaveScreen takes for a rectangle.
uint16_t saved_screen_size(int x1, int y1, int x2, int y2);

void putxy(int x, int y, uint8_t c, int f, int b);
void textxy(int x, int y, const std::string &str, int f, int b);
// Full blocks in foreground c on background c div 2.
void box(int x1, int y1, int x2, int y2, int c);
void Frame(int x1, int y1, int x2, int y2, int f, int b);
void frbox(int x1, int y1, int x2, int y2, int f, int b);
// Parks the hardware cursor at row 25, column 0.
void CursorOff();
// Edits `str` in a field of width a (1..255); true on Enter, false on Esc. The text is left
// trimmed of trailing blanks either way.
bool InputText(int x, int y, std::string &str, int a, int f, int b);
// A vertical bar in columns x1..x2, rows y1..y2 showing which shs of shg entries are visible
// from entry sy (counted from 0).
void PutPropGad(int x1, int y1, int x2, int y2, int sy, int shg, int shs);

} // namespace vemo
