#pragma once
// The replay engine: one call of play_line per timer tick turns the rows of work_pattern into
// register writes, runs the instruments' arpeggio lists and the effects, and moves through the
// rows and the order list.
#include <cstdint>

namespace vemo {

void play_line();
// Set by play_line on a tick whose row end moved to another pattern (the end of the pattern,
// a break or a jump); cleared at the start of every tick.
extern bool pattern_ended;
// One tick of the arpeggio list of voice ch (also run by the timer hook during keyboard play).
void spec_arpeggio(int ch);

// Order list helpers that keep every position inside the list, whatever the song header says.
// Number of positions that can be played: PLength, at least 1 and at most 128.
int song_length();
// Where play continues after the last position: PRestart, or 0 when it lies beyond the song.
int restart_position();
// Copies pattern p into work_pattern; a pattern that is not allocated gives an empty one.
void load_pattern(int p);
// True when pattern p is allocated.
bool pattern_allocated(int p);
// Copies the pattern at order position pos into work_pattern; a position whose entry names
// no allocated pattern gives an empty pattern.
void load_order_pattern(int pos);

} // namespace vemo
