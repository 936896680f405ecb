#pragma once
// Line editors for numbers and texts at the text cursor. They write through the console in
// the caller's colours and look for a key once per timer tick.
#include <cstdint>
#include <string>

namespace vemo {

// Text readers on a field of `l` characters at the cursor, accepting character codes r1..r2.
// True on Enter (s2 := the text), false on Esc (s2 unchanged). Ctrl+Backspace (code 127)
// empties the field; it is never typed. File-name fields accept kFileNameFirst..255
// (screen/editor_hooks.h): no control character goes into a name on disk.
bool myread(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2);  // starts empty
bool myread3(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2); // starts with s2
// Starts empty with `beg` already typed; also ends with true when an arrow key is held down
// (the arrow's second code is left unread for the caller).
bool myread2(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2, char beg);

// Reads a number of at most `max` at the text cursor into `value`; Esc leaves it unchanged.
// The field is as wide as `max` has digits; the value is shown right-aligned afterwards.
void GetCard(uint8_t &value, uint8_t max);
// The same, begun with the digit `beg` already typed and accepted by a held arrow key too.
void GetCardsofttouch(uint8_t &value, uint8_t max, char beg);

} // namespace vemo
