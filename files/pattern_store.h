#pragma once
// The pattern blocks of the song on the heap, the work copy protocol and the clearing
// operations.
#include <cstdint>

namespace vemo {

constexpr int64_t lomem = 90000; // largest free block at or below which memory is short

void Clear_Pattern(int n);
bool New_pattern();
void Init_Patterns();
void clear_channel();
void clear_order();
void clear_patterns();
void clear_all();
// Releases the block of slot n and empties the slot.
void free_pattern(int n);

} // namespace vemo
