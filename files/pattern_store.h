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
// Gives the song `count` fresh, empty pattern blocks in slots 0 .. count - 1 in place of its
// own (PattCount becomes `count`). When the heap is too small to hold them beside the song's
// blocks, each of the song's blocks counts as room for one. False when even that is not
// enough: then nothing is taken and the song's blocks stay as they were.
bool exchange_pattern_blocks(int count);

} // namespace vemo
