#pragma once
// The player's sound output and the machine its engine runs on. The chip is rendered at its
// native rate (3579545 / 72 Hz); the timer's ticks are counted in those samples: a tick falls
// due every sample_rate / tick_rate samples, exactly (no rounding accumulates), and runs the
// handler on the timer vector before the sample at which it is due. Each chip write is applied
// at the sample of its bus time: the tick's start plus 35 us for every write before it.
//
// Rendering and the engine's functions are serialised by one lock (host_cli/host_sti take it),
// so a live key loop's volume change never lands inside a tick.
#include <cstddef>
#include <cstdint>
#include <string>

// Back to power-on: chip silent, timer at 18.2 ticks per second with a handler that does
// nothing on its vector, clock at 0, no trace. `chip_answers` false gives a machine without
// a chip: status reads FFh and writes go nowhere.
void output_reset(bool chip_answers = true);

// The chip-write trace: from now on every write that reaches the chip is written to `path` as
// `TICK RR VV` (TICK = timer ticks completed since the trace began). False when the file
// cannot be created.
bool output_trace_begin(const std::string &path);
void output_trace_end();

// Produces the next n chip samples, running the timer ticks that fall due among them.
void output_render(int16_t *out, size_t n);

// How many samples a render produces from here until the tick after the one due now (or the
// next one, when none is due now) would run; at least 1.
int64_t output_samples_until_tick();

uint64_t output_tick_count();    // timer ticks delivered since output_reset
int64_t output_sample_count();   // chip samples produced since output_reset
uint32_t output_timer_divisor(); // 1..65536
