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
// How a start of play treats the chip: the play keys reset it and every voice's engine state
// (levels, notes, effects); Ctrl-P starts the song on the chip and the voices as they are.
struct PlayStart {
    bool reset_chip = true;
};
// The start of every play (the play keys, the offline render): slow motion and the keyboard's
// notes off, the write counts of the debug display cleared, the chip and the voices' engine
// state reset unless `start` keeps them, and the note analyzer and level bars cleared.
void start_play(const PlayStart &start);
// What each play loop does first: the play-time clock to 00:00 (its first step wraps the
// seconds from 255), the work pattern stored, every voice silenced and no tick left pending
// from before. play_song and play_pattern_loop begin with it; the offline render calls it
// after programming its timer.
void enter_play();
// Plays the song from order position Order, its first pattern from row `first_row`.
void play_song(uint16_t first_row = 0);
// Plays pattern p from row 0 again and again until a stop key, then takes the editor's work
// pattern back (the last tick may have loaded the next position's pattern into it).
void play_pattern_loop(int p);
bool play_pattern(int p);
// The engine at the start of pattern p: its first row is the row a break named (or 0).
void begin_pattern(int p);
// The order walk of song playback: order_enter makes position `pos` the playing one (Order,
// Current_pattern) and returns the position after it (the restart position after the last);
// once that pattern has ended, order_after_pattern(next) is where the song goes on (the target
// of a position jump, or `next`).
int order_enter(int pos);
int order_after_pattern(int next);
// True while a song or a pattern plays: work_pattern then holds the playing pattern, and the
// pattern blocks hold the song.
bool playback_active();
// Playback stops at the end of the row, as after a stop key, but with no key to hand on
// (playback_stop_key stays 0): a note source's Stop. Nothing while nothing plays.
void playback_request_stop();
// The key that stopped the last playback: its character, or 0x100 + the scan code of an
// extended key; 0 when none did.
extern uint16_t playback_stop_key;

} // namespace vemo
