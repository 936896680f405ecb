#pragma once
// Our YM3812 (OPL2) model: nine two-operator FM channels, rhythm mode, the two LFOs, the noise
// generator and the DAC stage, producing the chip's mono output at its native rate, one sample
// per 72 input clocks. The output is bit-exact: every sample equals the real chip's.
//
// The chip core knows nothing about time outside its own samples: register writes take effect
// before the next generated sample. The timers as the host sees them (status register, machine
// time in nanoseconds) are in Opl2Timers below; the chip keeps its own sample-counted copy of
// timer 1 only for CSM mode, where a timer expiry keys every operator.
#include <cstddef>
#include <cstdint>

constexpr int64_t opl2_clock_hz = 3579545;
constexpr int64_t opl2_clocks_per_sample = 72;
constexpr double opl2_sample_rate = double(opl2_clock_hz) / double(opl2_clocks_per_sample);

// Machine time and chip samples: sample k is produced at the instant k * 72 / 3579545 s and
// covers the time up to the next one. A register write stamped t is heard from the first sample
// produced at or after t, sample ceil(t * 3579545 / 72e9); a timer started at t has seen that
// many samples go by already.
// The number of samples produced strictly before `t_ns` (= the first sample a write at t_ns
// affects). Negative times count as 0.
int64_t opl2_samples_before(int64_t t_ns);
// The last whole nanosecond at which a write still reaches sample `k`: floor(k * 72e9 / 3579545).
int64_t opl2_sample_time_ns(int64_t k);

enum Opl2EnvState : uint8_t { opl2_attack, opl2_decay, opl2_sustain, opl2_release };

struct Opl2Operator {
    uint32_t phase; // phase accumulator; bits 19..10 are the waveform index
    uint16_t ea;    // envelope attenuation, 0 (loudest) .. 0x3FF (silent)
    uint8_t state;  // Opl2EnvState
    uint8_t key;    // key level seen at the last key evaluation
    uint8_t key_normal, key_rhythm, key_csm; // live key inputs, ORed

    // Derived from the registers, refreshed on every write that touches them.
    uint32_t incr[8]; // phase increment for each of the eight vibrato segments
    uint8_t rate[4];  // effective envelope rate in each state (attack, decay, sustain, release)
    uint16_t sl;      // sustain level in attenuation units
    uint16_t tlk;     // total level plus key scale level, attenuation units
    uint8_t am;       // tremolo applies
    uint8_t ws;       // waveform 0..3
};

struct Opl2Channel {
    int16_t m1, m2, mnew; // modulator output of the previous step, two steps ago, this step
    uint8_t active;       // recomputed at each key evaluation; inactive channels are skipped
};

struct Opl2Chip {
    uint8_t reg[256];
    Opl2Operator op[18]; // op[2c] is channel c's modulator, op[2c+1] its carrier
    Opl2Channel ch[9];

    uint32_t env_counter; // envelope step counter, incremented before use
    uint8_t step_count;   // 8-bit step counter (timer 2 prescaler phase)
    uint16_t am_counter;  // 0..13439
    uint16_t pm_counter;  // wraps at 65536
    uint32_t noise;       // 24-bit LFSR
    uint16_t idle_steps;  // steps since the last key evaluation
    uint8_t eval_pending; // a register write (or CSM trigger) since the last step
    uint8_t t1_running;   // sample-counted timer 1, for CSM
    int32_t t1_count;     // steps left until it expires
};

// Power-on state: all registers 0, all operators silent, counters at 0.
void opl2_reset(Opl2Chip &chip);
// A data write to register `reg`. Takes effect before the next generated sample.
void opl2_write(Opl2Chip &chip, uint8_t reg, uint8_t val);
// Produces the next `n` output samples.
void opl2_generate(Opl2Chip &chip, int16_t *out, size_t n);
// The same samples, and also each voice's own output, taken before the mix: voices[9 * k + c]
// is what channel c adds to the mix in sample k (in rhythm mode channel 6 is the bass drum, 7 the
// high-hat and snare, 8 the tom-tom and top cymbal). The chip runs exactly as in opl2_generate;
// opl2_mix_voices of a sample's nine values gives that sample.
void opl2_generate_voices(Opl2Chip &chip, int16_t *out, int16_t *voices, size_t n);
// The same with each voice in a lane of its own: voices[c * stride + k] (stride >= n).
void opl2_generate_voice_lanes(Opl2Chip &chip, int16_t *out, int16_t *voices, size_t stride,
                               size_t n);
// The chip's output stage for one sample's nine voice outputs: their sum through the DAC stage
// (saturation, or truncation to ten significant bits).
int16_t opl2_mix_voices(const int16_t *voices);

// Timers and status as the host sees them, counted in machine time (nanoseconds since start).
// Expiries are computed lazily from the sample count at the time of each access, so they fall
// on the same chip samples as in the sample-counted formulation.
struct Opl2Timers {
    uint8_t t1 = 0, t2 = 0; // preset values (registers 02h, 03h)
    uint8_t ctrl = 0;       // stored value of register 04h
    uint8_t flags = 0;      // 80h IRQ, 40h timer 1, 20h timer 2
    bool run1 = false, run2 = false;
    int64_t next1 = 0, next2 = 0; // sample count at which the running timer expires next
};

void opl2_timers_reset(Opl2Timers &timers);
// A data write to 02h, 03h or 04h at machine time `now_ns` (other registers are ignored).
void opl2_timers_write(Opl2Timers &timers, uint8_t reg, uint8_t val, int64_t now_ns);
// The status register as read at machine time `now_ns`.
uint8_t opl2_timers_status(Opl2Timers &timers, int64_t now_ns);
