#pragma once
// Playback timing: the timer programmed to the tempo, the tick hook, the wait for a tick and
// the play-time clock; the song and pattern playback loops.
#include <cstdint>

namespace vemo {

void Set_BPM(uint16_t b);
void Set_Clock_Ticks(uint16_t i);
void Reset_Clock_Ticks();
void New08();
void wait_tick();
void do_time();
// Plays the song from order position Order, its first pattern from row `first_row`.
void play_song(uint16_t first_row = 0);
bool play_pattern(int p);

} // namespace vemo
