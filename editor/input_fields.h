#pragma once
// Line editors for numbers and texts at the text cursor.
#include <cstdint>

// Reads a number of at most `max` at the text cursor into `value`; Esc leaves it unchanged.
void GetCard(uint8_t &value, uint8_t max);
