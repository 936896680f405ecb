#pragma once
// Code page 437, the PC's character set, and its Unicode equivalents.
#include <cstdint>
#include <string>
#include <string_view>

// The Unicode code point that shows the glyph of a CP437 code (0 for code 0).
uint32_t cp437_to_unicode(uint8_t code);
// Appends the UTF-8 form of a CP437 code; code 0 becomes a blank.
void cp437_append_utf8(std::string &out, uint8_t code);
std::string cp437_to_utf8(std::string_view cp437_text);
// The CP437 code of the first character of a UTF-8 text, 0 when it has none.
uint8_t cp437_from_unicode(uint32_t code_point);
uint8_t cp437_from_utf8(const std::string &utf8);
