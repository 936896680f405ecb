#pragma once
// A block of steps, as the sample generator makes it: the steps between two register writes
// share one register state and contain no key evaluation except, possibly, at their first step.
// opl2_generate.cpp runs the operators through the block (envelopes, phases, the LFOs and the
// noise) into the arrays of the scratch; opl2_mix.cpp makes the channels' outputs from them.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_lanes.h"
#include "platform/opl2/opl2_tables.h"

constexpr int block_max = 256;
constexpr int block_len = block_max + lanes_pad; // room for the SIMD loops' overshoot

// From this total attenuation (times 4) on, every waveform value is 0: MAG(L) = 0 for
// L >= 13 * 256.
constexpr int silent_att4 = 13 << 8;

// The arrays of one operator: its 10-bit waveform index after each step's phase clock, and its
// total attenuation (times 4) after each step's envelope clock.
struct OpSteps {
    uint16_t phase[block_len];
    uint16_t att4[block_len];
};

// A channel's two operators are side by side, so one pointer reaches the four arrays.
constexpr int mod_phase = 0, mod_att = block_len, car_phase = 2 * block_len,
              car_att = 3 * block_len;

struct Scratch {
    OpSteps op[18];
    uint16_t att_min[18]; // a lower bound of each operator's att4 entries in this block
    uint16_t amv[block_len];
    uint8_t noise[block_max];
    int32_t mix[block_len];
    int16_t voice[9][block_max]; // each channel's output, only while the voice tap is on
};

// How a melodic channel is mixed in a block. A channel with an operator that stays inaudible
// all through the block needs far less work than the full loop: a silent modulator only leaves
// its last value behind for one step, and a silent carrier of an FM channel without feedback
// silences the channel, leaving just the last modulator values to keep.
enum class Plan : uint8_t { idle, silent_modulator, silent_fm_carrier, full };

// Modulator memory of a channel that produced nothing in this block: Mnew keeps its value.
inline void shift_memory_idle(Opl2Channel &ch, int len) {
    if (len >= 2)
        ch.m2 = ch.m1 = ch.mnew;
    else {
        ch.m2 = ch.m1;
        ch.m1 = ch.mnew;
    }
}

// The plan of melodic channel `c`, from its activity and its operators' att_min.
Plan opl2_plan_channel(const Opl2Chip &chip, int c, const Scratch &s);

// Mixes the `len` steps of the block into s.mix (and, with `tap`, every channel's own output
// into s.voice), and leaves every channel's modulator memory as it is after the block.
// Melodic channels follow `plan`; in rhythm mode channels 6 to 8 are the drums.
void opl2_mix_block(Opl2Chip &chip, const Plan *plan, int len, Scratch &s, const Opl2Tables &t,
                    bool tap);
