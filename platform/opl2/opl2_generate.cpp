// Sample generation of the chip model.
//
// Between two register writes only the envelopes, phases, LFOs and noise move, so samples are
// made in blocks of steps that share one register state and contain no key evaluation except,
// possibly, at their first step (opl2_block.h). Within a block each operator is run on its own:
// its envelope jumps from one update step to the next (a slow rate updates only every 2^n steps,
// and a finished envelope not at all), its phase is a running sum, and the total attenuation of
// every step goes into a small array. The channels are then mixed step by step from those arrays
// (opl2_mix.cpp). The loops over the steps of a block run in SIMD lanes (opl2_lanes.h).
// Work that cannot change a sample is left out: operators of inactive channels are only
// advanced, an operator attenuated below the smallest audible level for the whole block is known
// to give 0 and is not looked up, and while no channel is active nothing is mixed at all. The
// result is identical to clocking every operator step by step; the tests compare the two on
// random register traffic.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_block.h"
#include "platform/opl2/opl2_internal.h"

#include <algorithm>
#include <cstring>

namespace {

// Clocks the envelope of `op` through `len` steps, the first one with counter value `c0`.
// `sink(j0, j1, ea)` is told, in order, the attenuation after the clock of steps j0..j1-1, in
// runs of one value.
template <class Sink>
void envelope_run(Opl2Operator &op, uint32_t c0, int len, const Opl2Tables &t, Sink &sink) {
    int ea = op.ea, state = op.state;
    int j = 0, run = 0; // steps run..j-1 have had attenuation ea
    while (j < len) {
        if (state == opl2_attack && ea == 0) state = opl2_decay;
        if (state == opl2_decay && ea >= op.sl) state = opl2_sustain;
        int r = op.rate[state];
        // Nothing can change any more in this block: rate 0, an attack at rate 62 or 63 that
        // did not start instantly, or a decay that has reached the bottom. (A decay state at
        // 3FFh is past any sustain level, so no state change is left either.)
        if (r == 0 || (state == opl2_attack ? r >= 62 : ea == 0x3FF)) break;
        uint32_t c = c0 + uint32_t(j);
        int s = r >> 2;
        int i;
        if (s >= 11) {
            i = c & 7;
        } else {
            int shift = 11 - s;
            uint32_t wait = (0u - c) & ((1u << shift) - 1); // steps to the next update
            if (j + int(wait) >= len) break;
            j += int(wait);
            c += wait;
            i = (c >> shift) & 7;
        }
        int inc = t.inc[r][i];
        int next = ea;
        if (state == opl2_attack) {
            next += (~ea * inc) >> 4;
        } else {
            next += inc;
            if (next >= 0x400) next = 0x3FF;
        }
        if (next != ea) {
            if (j > run) sink(run, j, ea);
            run = j;
            ea = next;
        }
        j++;
    }
    sink(run, len, ea);
    op.ea = uint16_t(ea);
    op.state = uint8_t(state);
}

// Turns an operator's envelope into its total attenuation array, and keeps the smallest
// envelope value for the block's lower bound.
struct AttenuationSink {
    uint16_t *att4;
    const uint16_t *amv; // null without tremolo
    int tlk;
    int ea_min = 0x3FF;

    void operator()(int j0, int j1, int ea) {
        ea_min = std::min(ea_min, ea);
        if (amv) {
            lanes::attenuation_am(att4 + j0, amv + j0, j1 - j0, ea + tlk);
        } else {
            int a = std::min(ea + tlk, 0x3FF);
            lanes::fill(att4 + j0, j1 - j0, uint16_t(a << 2));
        }
    }
};

struct NoSink {
    void operator()(int, int, int) {}
};

// Advances the phase of `op` through `len` steps; stores the waveform index of each step
// in `idx_out` unless it is null.
void phase_run(Opl2Operator &op, unsigned pm_counter, int len, uint16_t *idx_out) {
    uint32_t phase = op.phase;
    for (int j = 0; j < len;) {
        unsigned v = pm_counter + unsigned(j);
        int seg = std::min(len - j, int(1024 - (v & 1023)));
        uint32_t incr = op.incr[(v >> 10) & 7];
        if (idx_out) lanes::phase_indexes(idx_out + j, phase, incr, seg);
        phase += incr * uint32_t(seg);
        j += seg;
    }
    op.phase = phase;
}

// Advances the AM counter through `len` steps, storing the tremolo value of each step in `amv`
// unless it is null; returns the smallest of those values.
int am_run(Opl2Chip &chip, int len, uint16_t *amv) {
    int a = chip.am_counter;
    if (!amv) {
        chip.am_counter = uint16_t((a + len) % 13440);
        return 0;
    }
    int shift = (chip.reg[0xBD] & 0x80) ? 7 : 9;
    auto tri = [](int x) { return x < 6720 ? x : 13503 - x; };
    int low = 0x7FFF;
    for (int j = 0; j < len;) {
        int seg = std::min(len - j, 13440 - a); // up to the wrap of the counter
        lanes::am_values(amv + j, a, seg, shift);
        // The triangle rises, then falls: its smallest value in a run is at one end.
        low = std::min({low, tri(a) >> shift, tri(a + seg - 1) >> shift});
        j += seg;
        a += seg;
        if (a == 13440) a = 0;
    }
    chip.am_counter = uint16_t(a);
    return low;
}

// Noise generator: one step per iteration where the rhythm section needs each noise bit,
// otherwise 256 steps at a time through the jump table, then eight at a time.
void noise_run(Opl2Chip &chip, int len, uint8_t *bits, const Opl2Tables &t) {
    uint32_t n = chip.noise;
    int j = 0;
    if (!bits) {
        for (; j + 256 <= len; j += 256)
            n = t.noise_jump[0][n & 0xFF] ^ t.noise_jump[1][(n >> 8) & 0xFF] ^
                t.noise_jump[2][n >> 16];
        // Eight new bits s[k], oldest first, follow s[k] = s[k-23] ^ s[k-9] ^ s[k-8] ^ s[k-1].
        // Without the last term every bit depends on known bits only; the last term is a
        // running XOR, done with three shifts.
        for (; j + 8 <= len; j += 8) {
            uint32_t t = (n ^ (n >> 1) ^ (n >> 15)) & 0xFF;
            t ^= t >> 1;
            t ^= t >> 2;
            t ^= t >> 4;
            t ^= 0u - (n & 1);
            n = ((n << 8) | (t & 0xFF)) & 0xFFFFFF;
        }
    }
    for (; j < len; j++) {
        uint32_t bit = ((n >> 22) ^ (n >> 8) ^ (n >> 7) ^ n) & 1;
        n = ((n << 1) | bit) & 0xFFFFFF;
        if (bits) bits[j] = uint8_t(n >> 23);
    }
    chip.noise = n;
}

bool any_channel_active(const Opl2Chip &chip) {
    for (const Opl2Channel &ch : chip.ch)
        if (ch.active) return true;
    return false;
}

// `len` steps while no channel is active: nothing is heard, so only the counters, envelopes,
// phases and memories move on.
// `voices` (when not null): voices[9 * j + c] for step j of channel c, or with a `stride`,
// voices[c * stride + j].
void silent_block(Opl2Chip &chip, int16_t *out, int16_t *voices, size_t stride, int len,
                  const Opl2Tables &t) {
    noise_run(chip, len, nullptr, t);
    am_run(chip, len, nullptr);
    uint32_t c0 = chip.env_counter + 1;
    NoSink none;
    for (Opl2Operator &op : chip.op) {
        if (!(op.state == opl2_release && op.ea == 0x3FF)) envelope_run(op, c0, len, t, none);
        phase_run(op, chip.pm_counter, len, nullptr);
    }
    for (Opl2Channel &ch : chip.ch) shift_memory_idle(ch, len);
    chip.env_counter += uint32_t(len);
    chip.step_count = uint8_t(chip.step_count + len);
    chip.pm_counter = uint16_t(chip.pm_counter + unsigned(len));
    std::memset(out, 0, size_t(len) * sizeof *out);
    if (voices && stride == 0) std::memset(voices, 0, size_t(len) * 9 * sizeof *voices);
    if (voices && stride != 0)
        for (int c = 0; c < 9; c++)
            std::memset(voices + c * stride, 0, size_t(len) * sizeof *voices);
}

// Produces `len` steps (at most block_max) with no key evaluation after the first one.
void block(Opl2Chip &chip, int16_t *out, int16_t *voices, size_t stride, int len, Scratch &s,
           const Opl2Tables &t) {
    bool rhythm = chip.reg[0xBD] & 0x20;
    uint32_t c0 = chip.env_counter + 1;
    noise_run(chip, len, rhythm ? s.noise : nullptr, t);
    bool tremolo = false;
    for (int i = 0; i < 18; i++) tremolo |= chip.ch[i >> 1].active && chip.op[i].am;
    int am_min = am_run(chip, len, tremolo ? s.amv : nullptr);
    unsigned pm_counter = chip.pm_counter;

    // Envelopes of all operators, attenuation arrays of those that may be heard. An operator
    // of a silent (inactive) channel still moves: that matters once it is keyed again.
    for (int i = 0; i < 18; i++) {
        Opl2Operator &op = chip.op[i];
        if (!chip.ch[i >> 1].active) {
            NoSink none;
            if (!(op.state == opl2_release && op.ea == 0x3FF)) envelope_run(op, c0, len, t, none);
            continue;
        }
        AttenuationSink sink{s.op[i].att4, op.am ? s.amv : nullptr, op.tlk};
        envelope_run(op, c0, len, t, sink);
        int low = std::min(sink.ea_min + op.tlk + (op.am ? am_min : 0), 0x3FF);
        s.att_min[i] = uint16_t(low << 2);
    }
    chip.env_counter += uint32_t(len);
    chip.step_count = uint8_t(chip.step_count + len);

    // Phases: every operator advances; an array of waveform indexes only where it is read.
    int melodic = rhythm ? 6 : 9;
    Plan plan[9];
    bool indexes[18] = {};
    for (int c = 0; c < 9; c++) {
        if (c >= melodic) {
            // Rhythm: the high-hat and cymbal phases also make the noise-like instruments.
            bool on = chip.ch[c].active;
            indexes[2 * c] = indexes[2 * c + 1] = on;
            continue;
        }
        plan[c] = opl2_plan_channel(chip, c, s);
        indexes[2 * c] = plan[c] == Plan::full || plan[c] == Plan::silent_fm_carrier;
        indexes[2 * c + 1] = plan[c] == Plan::full || (plan[c] == Plan::silent_modulator &&
                                                       s.att_min[2 * c + 1] < silent_att4);
    }
    if (rhythm) indexes[14] = indexes[17] = true;
    for (int i = 0; i < 18; i++)
        phase_run(chip.op[i], pm_counter, len, indexes[i] ? s.op[i].phase : nullptr);
    chip.pm_counter = uint16_t(pm_counter + unsigned(len));

    opl2_mix_block(chip, plan, len, s, t, voices != nullptr);
    lanes::dac_block(s.mix, out, len);
    if (voices && stride == 0)
        for (int j = 0; j < len; j++)
            for (int c = 0; c < 9; c++) voices[9 * j + c] = s.voice[c][j];
    // The lanes get each voice in one copy: faster than the mix's stores straight into them,
    // which are far apart in memory and not in the cache.
    if (voices && stride != 0)
        for (int c = 0; c < 9; c++)
            std::memcpy(voices + c * stride, s.voice[c], size_t(len) * sizeof *voices);
}

void generate(Opl2Chip &chip, int16_t *out, int16_t *voices, size_t stride, size_t n) {
    const Opl2Tables &t = opl2_tables();
    static thread_local Scratch s;
    while (n > 0) {
        bool eval = chip.eval_pending || chip.idle_steps == 4096;
        if (eval) {
            opl2_evaluate_keys(chip);
            chip.eval_pending = 0;
        }
        // Activity only changes at evaluations, so a silent stretch needs no arrays and can run
        // up to the next forced evaluation in one go.
        bool silent = !any_channel_active(chip);
        int len = int(std::min<size_t>(n, silent ? 4096 : block_max));
        // The next forced evaluation starts a new block.
        if (!eval) len = std::min(len, 4096 - int(chip.idle_steps));
        // So does a CSM key-on: it is evaluated in the step after timer 1 expires.
        bool csm = chip.t1_running && (chip.reg[0x08] & 0x80);
        if (csm) len = std::min(len, int(chip.t1_count));
        chip.idle_steps = uint16_t(eval ? len - 1 : chip.idle_steps + len);
        if (silent)
            silent_block(chip, out, voices, stride, len, t);
        else
            block(chip, out, voices, stride, len, s, t);
        if (chip.t1_running) {
            int period = opl2_timer1_period(chip.reg[0x02]);
            int left = chip.t1_count - len;
            if (left <= 0) {
                chip.t1_count = period + left % period;
                if (csm) {
                    for (Opl2Operator &op : chip.op) op.key_csm = 1;
                    chip.eval_pending = 1;
                }
            } else {
                chip.t1_count = left;
            }
        }
        out += len;
        if (voices) voices += stride == 0 ? 9 * size_t(len) : size_t(len);
        n -= size_t(len);
    }
}

} // namespace

void opl2_generate(Opl2Chip &chip, int16_t *out, size_t n) {
    generate(chip, out, nullptr, 0, n);
}

void opl2_generate_voices(Opl2Chip &chip, int16_t *out, int16_t *voices, size_t n) {
    generate(chip, out, voices, 0, n);
}

void opl2_generate_voice_lanes(Opl2Chip &chip, int16_t *out, int16_t *voices, size_t stride,
                               size_t n) {
    generate(chip, out, voices, stride, n);
}

int16_t opl2_mix_voices(const int16_t *voices) {
    int sum = 0;
    for (int c = 0; c < 9; c++) sum += voices[c];
    return lanes_plain::dac(sum);
}
