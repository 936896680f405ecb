#pragma once
// A song in memory, played tick by tick on the virtual clock, and the chip writes it made.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/song_model.h"

// Starts the headless machine once, then gives every test a fresh song and engine: chip
// reset, voices reset, tempo 125 and speed 6, instrument 1 = kPlain, no patterns but the
// test's own, the order list 0, play position row 0 of pattern 0.
void engine_reset();

// An FM instrument: multiplier 1, attack F, levels op1 16, op2 0, no arpeggio list.
extern const vemo::ins_type kPlain;
// The same with levels op1 10 (key scale bits 01) and op2 20 (key scale bits 10).
extern const vemo::ins_type kLevels;

// Test patterns 0..3, given to the song as allocated blocks by engine_reset.
extern vemo::pattern test_patterns[4];
void set_cell(int pattern_no, int row, int ch, int note, int ins, int effect, int param);
// work_pattern := test pattern n (what playback does before it starts a pattern).
void start_pattern(int n, int row = 0);

// Plays `ticks` ticks (play_line, then a wait for the next timer tick) and returns the chip
// writes as "TICK RR VV" lines, TICK counted from the first of these ticks.
std::vector<std::string> play_ticks(int ticks);
// The chip writes made by body, as "RR VV" lines.
std::vector<std::string> record_writes(const std::function<void()> &body);
// Only the lines that write one of the given registers.
std::vector<std::string> only(const std::vector<std::string> &lines,
                              std::initializer_list<int> regs);
// The lines written on tick t.
std::vector<std::string> on_tick(const std::vector<std::string> &lines, int t);
