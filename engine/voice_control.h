#pragma once
// Operations on one OPL2 voice shared by the replay engine, keyboard play and the instrument
// editor: instrument loading, the master volume, note start/release/restart and pitch.
// op1 of channel ch is Register_map[ch], op2 is op1 + 3.
#include <cstdint>

#include "engine/replay_steps.h"

namespace vemo {

// Level 0..63 after the master volume `mainvol`.
uint8_t CalcVol(uint8_t level);
// Stores both levels (op1 first) and writes them, keeping the key scale bits.
void Set_Volume(int ch, uint8_t a, uint8_t b);

// Frequency word raised / lowered by `a` F-number units and normalised into the window
// 343..647 by moving the block (engine/replay_steps.h, shared with vemoplay).
using replay_steps::calc_freq_down;
using replay_steps::calc_freq_up;

// Sound channel_freq[ch] shifted by a, without storing it (vibrato).
void Frequenz_up2(int ch, int a);
void Frequenz_down2(int ch, int a);
// Sound w with the voice's current key-on state and store it in channel_freq[ch].
void Set_Freq(int ch, uint16_t w);

void Release_note(int ch);
void Retrig_note(int ch);
void Play_Note(int ch, uint8_t n);
void Play_Note2(int ch, uint8_t n);

// Loads record r into voice ch with the record's own levels; channel_ins[ch] := i.
void Init_Instrument(const uint8_t *r, int ch, uint8_t i);
// Loads Instrument[i] into voice ch keeping the voice's current levels.
void Init_Instrument2(int ch, uint8_t i);
// A note played from the keyboard on voice ch, with its instrument's arpeggio list.
void my_play(uint8_t n, int ch);

// True when i names an instrument of the table (1..31).
inline bool valid_instrument(int i) {
    return i >= 1 && i <= 31;
}

} // namespace vemo
