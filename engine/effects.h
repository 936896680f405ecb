#pragma once
// The effect commands of a pattern cell and the helpers they share with the arpeggio lists.
// Each routine gets the channel and the parameter byte and looks at `count` (the tick within
// the row) itself.
#include <cstdint>

namespace vemo {

void do_volume(int ch, uint8_t i);
void ausschlagen(int ch, uint8_t n, uint8_t i);
// Sounds w shifted by s F-number units (up when s >= 0) and stores it in channel_freq.
void shift_helper(int ch, int s, uint16_t w);
// Both levels to 63 - min(v, 63): what effect C and the list's volume commands do.
void set_volume_both(int ch, uint8_t v);

void effect_arpeggio(int ch, uint8_t p);
void effect_slide_up(int ch, uint8_t p);
void effect_slide_down(int ch, uint8_t p);
void effect_portamento(int ch, uint8_t p);
void execute_portamento(int ch);
void effect_vibrato(int ch, uint8_t p);
void execute_vibrato(int ch);
void effect_portamento_volume_slide(int ch, uint8_t p);
void effect_vibrato_volume_slide(int ch, uint8_t p);
void effect_release_note(int ch, uint8_t p);
void effect_volume_slide(int ch, uint8_t p);
void effect_position_jump(int ch, uint8_t p);
void effect_set_volume(int ch, uint8_t p);
void effect_pattern_break(int ch, uint8_t p);
void effect_set_speed(int ch, uint8_t p);

// Calls the routine of effect number e (0..15) with parameter p; 7, 9, E and anything
// else do nothing.
void run_effect(int ch, uint8_t e, uint8_t p);

} // namespace vemo
