#pragma once
// Text dumps of the visible screen, as the display shows it now (rows and columns from the
// VGA geometry).
#include <string>

// One line per visible row: `columns` characters as UTF-8 code page 437 glyphs, code 0 blank.
std::string screen_dump_text();
// One line per visible row: the attribute byte of each cell as two upper-case hex digits.
std::string screen_dump_attrs();
