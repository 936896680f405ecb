#pragma once
// Marking a rectangular block of cells with two corners, copying it into copy_buffer, and
// pasting it whole, only its notes and instruments, or only its effect commands.
#include <cstdint>

namespace vemo {

extern uint16_t csline, cschannel; // first corner (F2)
extern uint16_t celine, cechannel; // second corner (F3)
// The marking state copyflag (engine/song_model.h): 0 nothing marked, 1 first corner only,
// 2 second corner only, 3 valid block copied.

void mark_block_begin();
void mark_block_end();
void get_block();
void paste_block();
void paste_instrument_block();
void paste_command_block();

} // namespace vemo
