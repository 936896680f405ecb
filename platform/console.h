#pragma once
// The console text output of a DOS program (Turbo Pascal's Crt): a window, a cursor, a text
// attribute, and writes that go straight into text memory. Before the display is opened and
// after it is closed, console writes go to standard output instead (the no-chip message, the
// farewell banner, the error report).
#include <cstdint>
#include <string_view>

extern uint8_t TextAttr;        // current attribute (foreground bits 0..3, background 4..7)
void TextColor(int color);      // foreground 0..15
void TextBackground(int color); // background 0..15 (no blinking)
void Window(int x1, int y1, int x2, int y2); // 1-based, inclusive
void GotoXY(int x, int y);                   // 1-based within the window
int WhereX();
int WhereY();
// Sets a video mode through the console (mode 3 here): the window becomes the whole 80 x 25
// screen and the text attribute light grey on black, as the console's own mode switch does.
void TextMode(int mode);
void ClrScr();
void ClrEol();
// Writes text at the cursor inside the window (wrapping, scrolling at the bottom), moving
// the cursor; `\r`, `\n`, `\a` and backspace act as on the console.
void Write(std::string_view text);
void WriteLn(std::string_view text = {});
// Switches the console's own Ctrl-Break check (no effect here; kept for start-up's first step).
void CheckBreak(bool on);
// Lets `ms` milliseconds of machine time pass (interrupts are delivered meanwhile; not an input
// poll point, so a headless script does not advance).
void Delay(int ms);
