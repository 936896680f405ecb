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
// True while a song or a pattern plays: work_pattern then holds the playing pattern, and the
// pattern blocks hold the song.
bool playback_active();
// The key that stopped the last playback: its character, or 0x100 + the scan code of an
// extended key; 0 when none did.
extern uint16_t playback_stop_key;

} // namespace vemo
