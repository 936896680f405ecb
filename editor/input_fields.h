#pragma once
// Line editors for numbers and texts at the text cursor. What they show takes the console's
// current colours, which the caller sets.
#include <cstdint>
#include <string>

// Reads a text of at most `l` characters with codes r1..r2, starting empty. True on Enter
// (`s2` := the text), false on Esc (`s2` unchanged).
bool myread(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2);
// The same, starting with the current value of `s2`.
bool myread3(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2);
// The same, starting with `beg` already typed; also ends (true) when an arrow key is held.
bool myread2(std::string &s2, uint16_t l, uint8_t r1, uint8_t r2, char beg);
// Reads a number of at most `max` at the text cursor into `value`; Esc leaves it unchanged.
void GetCard(uint8_t &value, uint8_t max);
// As GetCard, starting with the digit `beg` already typed; a held arrow key accepts the entry.
void GetCardsofttouch(uint8_t &value, uint8_t max, char beg);
