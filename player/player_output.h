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

namespace vemoplay {

// Back to power-on: chip silent, timer at 18.2 ticks per second with a handler that does
// nothing on its vector, clock at 0, no trace. `chip_answers` false gives a machine without
// a chip: status reads FFh and writes go nowhere.
void output_reset(bool chip_answers = true);

// The chip-write trace: from now on every write that reaches the chip is written to `path` as
// `TICK RR VV` (TICK = timer ticks completed since the trace began), the safe way
// (platform/files/file_replace.h), put in place by output_trace_end. False when the file
// cannot be created.
bool output_trace_begin(const std::string &path);
// The same onto the open descriptor `fd` (a replacement the caller puts in place itself).
bool output_trace_begin(int fd);
// A write of the trace has failed (a full disk, /dev/full).
bool output_trace_failed();
// Ends the trace; false when any of it could not be written (the file then stays out).
bool output_trace_end();

// Produces the next n chip samples, running the timer ticks that fall due among them. With
// `voices`, also each voice's own output before the mix: voices[9 * k + c] for sample k and
// voice c (opl2_generate_voices), or with a `stride`, voices[c * stride + k].
void output_render(int16_t *out, size_t n, int16_t *voices = nullptr, size_t stride = 0);

// Renders through the next tick: the samples up to it (if it is not due yet), the tick, and
// the samples after it up to the next one, at most `max` (kMaxTickSamples is always enough).
// Returns the samples produced. `voices` as for output_render.
size_t output_render_tick(int16_t *out, size_t max, int16_t *voices = nullptr, size_t stride = 0);
constexpr size_t kMaxTickSamples = 2 * 2731; // two periods at the slowest rate, 18.2 per second

// Every write that reaches the chip, with its bus time and the first sample it affects; for
// tests. nullptr stops it.
using OutputWriteObserver = void (*)(int64_t time_ns, int64_t sample, uint8_t reg, uint8_t val);
void output_observe_writes(OutputWriteObserver observer);

// A listener for the writes of a recording (a VGM export): every write that reaches the chip,
// with the first sample it affects. nullptr stops it. Independent of the observer above.
using OutputWriteListener = void (*)(void *ctx, int64_t sample, uint8_t reg, uint8_t val);
void output_listen_writes(OutputWriteListener listener, void *ctx);
// Called just before each timer tick runs, with the sample it runs before (the engine's state
// is then that of the tick about to be played). nullptr stops it.
using OutputTickListener = void (*)(void *ctx, int64_t sample);
void output_listen_ticks(OutputTickListener listener, void *ctx);

uint64_t output_tick_count();    // timer ticks delivered since output_reset
int64_t output_sample_count();   // chip samples produced since output_reset
uint32_t output_timer_divisor(); // 1..65536

} // namespace vemoplay
