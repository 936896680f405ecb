// Sample generation of the chip model.
//
// Between two register writes only the envelopes, phases, LFOs and noise move, so samples are
// made in blocks of steps that share one register state and contain no key evaluation except,
// possibly, at their first step. Within a block each operator is run on its own: its envelope
// jumps from one update step to the next (a slow rate updates only every 2^n steps, and a
// finished envelope not at all), its phase is a running sum, and the total attenuation of every
// step goes into a small array. The channels are then mixed step by step from those arrays, all
// active channels side by side so that the feedback loops of different channels overlap.
// Work that cannot change a sample is left out: operators of inactive channels are only
// advanced, and an operator attenuated below the smallest audible level for the whole block is
// known to give 0 and is not looked up. The result is identical to clocking every operator
// step by step; the tests compare the two on random register traffic.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_internal.h"
#include "platform/opl2/opl2_tables.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr int block_max = 256;

struct Scratch {
    // For each operator: the 10-bit waveform index after each step's phase clock, then the
    // total attenuation (times 4) after each step's envelope clock.
    uint16_t phase[18][block_max];
    uint16_t att4[18][block_max];
    uint16_t att_min[18]; // smallest entry of att4[i]
    uint16_t ea[block_max];
    uint16_t amv[block_max];
    uint8_t noise[block_max];
    int32_t mix[block_max];
};

// Offsets from an operator's phase array: the carrier's (the next operator) and the
// attenuation arrays.
constexpr int car_off = block_max, att_off = 18 * block_max;
static_assert(offsetof(Scratch, att4) == offsetof(Scratch, phase) + att_off * sizeof(uint16_t));

// One active two-operator channel of a block, with its modulator memory.
struct Voice {
    const uint16_t *p;       // the modulator's phase array in the scratch
    const uint16_t *wm, *wc; // waveforms of modulator and carrier
    int fb_shift, fb_mask;   // feedback: ((M1 + M2) >> shift) & mask
    int off_mask, add_mask;  // M1 / 2 goes to the carrier phase (FM) or the output
    int m1, m2, mnew;
};

inline int opval(const uint16_t *wave, int p, int att4, const int16_t *mag) {
    return mag[wave[p & 1023] + att4];
}

// Clocks the envelope of `op` through `len` steps, the first one with counter value `c0`,
// storing the attenuation after each step's clock in `ea_out`.
void envelope_run(Opl2Operator &op, uint32_t c0, int len, uint16_t *ea_out, const Opl2Tables &t) {
    int ea = op.ea, state = op.state;
    int j = 0;
    while (j < len) {
        if (state == opl2_attack && ea == 0) state = opl2_decay;
        if (state == opl2_decay && ea >= op.sl) state = opl2_sustain;
        int r = op.rate[state];
        // Nothing can change any more in this block: rate 0, an attack at rate 62 or 63 that
        // did not start instantly, or a decay that has reached the bottom. (A decay state at
        // 3FFh is past any sustain level, so no state change is left either.)
        bool frozen = r == 0 || (state == opl2_attack ? r >= 62 : ea == 0x3FF);
        uint32_t c = c0 + uint32_t(j);
        int i;
        if (frozen) {
            std::fill(ea_out + j, ea_out + len, uint16_t(ea));
            break;
        }
        int s = r >> 2;
        if (s >= 11) {
            i = c & 7;
        } else {
            int shift = 11 - s;
            uint32_t wait = (0u - c) & ((1u << shift) - 1); // steps to the next update
            if (j + int(wait) >= len) {
                std::fill(ea_out + j, ea_out + len, uint16_t(ea));
                break;
            }
            std::fill(ea_out + j, ea_out + j + wait, uint16_t(ea));
            j += int(wait);
            c += wait;
            i = (c >> shift) & 7;
        }
        int inc = t.inc[r][i];
        if (state == opl2_attack) {
            ea += (~ea * inc) >> 4;
        } else {
            ea += inc;
            if (ea >= 0x400) ea = 0x3FF;
        }
        ea_out[j++] = uint16_t(ea);
    }
    op.ea = uint16_t(ea);
    op.state = uint8_t(state);
}

// Advances the phase of `op` through `len` steps; stores the waveform index of each step
// in `idx_out` unless it is null.
void phase_run(Opl2Operator &op, unsigned pm_counter, int len, uint16_t *idx_out) {
    uint32_t phase = op.phase;
    for (int j = 0; j < len;) {
        unsigned v = pm_counter + unsigned(j);
        int seg = std::min(len - j, int(1024 - (v & 1023)));
        uint32_t incr = op.incr[(v >> 10) & 7];
        if (idx_out) {
            for (int e = j + seg; j < e; j++) {
                phase += incr;
                idx_out[j] = uint16_t((phase >> 10) & 1023);
            }
        } else {
            phase += incr * uint32_t(seg);
            j += seg;
        }
    }
    op.phase = phase;
}

// Fills the attenuation array; returns its smallest entry.
int attenuation_run(const Opl2Operator &op, const uint16_t *ea, const uint16_t *amv, int len,
                    uint16_t *att4) {
    // 16-bit arithmetic throughout (EA + AM + TLK < 2048) so that the loops vectorise.
    int16_t tlk = int16_t(op.tlk);
    int16_t low = 0x7FFF;
    if (op.am) {
        for (int j = 0; j < len; j++) {
            int16_t a = int16_t(ea[j] + amv[j] + tlk);
            a = int16_t((a < 0x3FF ? a : int16_t(0x3FF)) << 2);
            att4[j] = uint16_t(a);
            low = a < low ? a : low;
        }
    } else {
        for (int j = 0; j < len; j++) {
            int16_t a = int16_t(ea[j] + tlk);
            a = int16_t((a < 0x3FF ? a : int16_t(0x3FF)) << 2);
            att4[j] = uint16_t(a);
            low = a < low ? a : low;
        }
    }
    return low;
}

// The tremolo value of each step.
void am_run(Opl2Chip &chip, int len, uint16_t *amv) {
    int a = chip.am_counter;
    int shift = (chip.reg[0xBD] & 0x80) ? 7 : 9;
    for (int j = 0; j < len;) {
        int seg = std::min(len - j, 13440 - a); // up to the wrap of the counter
        for (int e = j + seg; j < e; j++, a++) {
            int tri = a < 6720 ? a : 13503 - a;
            amv[j] = uint16_t(tri >> shift);
        }
        if (a == 13440) a = 0;
    }
    chip.am_counter = uint16_t(a);
}

// Noise generator: one step per iteration where the rhythm section needs each noise bit,
// eight steps at a time otherwise.
void noise_run(Opl2Chip &chip, int len, uint8_t *bits) {
    uint32_t n = chip.noise;
    int j = 0;
    if (!bits) {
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

// Modulator memory of a channel that produced nothing in this block: Mnew keeps its value.
void shift_memory_idle(Opl2Channel &ch, int len) {
    if (len >= 2)
        ch.m2 = ch.m1 = ch.mnew;
    else {
        ch.m2 = ch.m1;
        ch.m1 = ch.mnew;
    }
}

void melodic_mix(Voice *voices, int nv, int len, int32_t *mix, const int16_t *mag) {
    for (int j = 0; j < len; j++) {
        int sum = mix[j];
        for (int k = 0; k < nv; k++) {
            Voice &v = voices[k];
            int m2 = v.m1, m1 = v.mnew;
            int fb = ((m1 + m2) >> v.fb_shift) & v.fb_mask;
            const uint16_t *p = v.p + j;
            int mod = opval(v.wm, p[0] + fb, p[att_off], mag);
            int half = m1 >> 1;
            int car = opval(v.wc, p[car_off] + (half & v.off_mask), p[att_off + car_off], mag) >> 1;
            sum += car + (half & v.add_mask);
            v.m2 = m2;
            v.m1 = m1;
            v.mnew = mod;
        }
        mix[j] = sum;
    }
}

// Channels 6, 7 and 8 in rhythm mode: bass drum, high-hat + snare, tom-tom + top cymbal.
void rhythm_mix(Opl2Chip &chip, Scratch &s, int len, const Opl2Tables &t) {
    const int16_t *mag = t.mag;
    Opl2Channel &bd = chip.ch[6];
    bool bd_on = bd.active, hs_on = chip.ch[7].active, tt_on = chip.ch[8].active;
    const uint16_t *w[6];
    for (int i = 0; i < 6; i++) w[i] = t.wave[chip.op[12 + i].ws];
    uint8_t c6 = chip.reg[0xC6];
    int fb = (c6 >> 1) & 7;
    int fb_shift = fb ? 10 - fb : 0, fb_mask = fb ? -1 : 0, off_mask = (c6 & 1) ? 0 : -1;
    int m1 = bd.m1, m2 = bd.m2, mnew = bd.mnew;
    for (int j = 0; j < len; j++) {
        m2 = m1;
        m1 = mnew;
        int sum = 0;
        int p13 = s.phase[14][j], p17 = s.phase[17][j];
        int x = (((p13 >> 2) ^ (p13 >> 7)) | (p13 >> 3) | ((p17 >> 5) ^ (p17 >> 3))) & 1;
        int nb = s.noise[j];
        if (bd_on) {
            int f = ((m1 + m2) >> fb_shift) & fb_mask;
            mnew = opval(w[0], s.phase[12][j] + f, s.att4[12][j], mag);
            sum +=
                (opval(w[1], s.phase[13][j] + ((mnew >> 1) & off_mask), s.att4[13][j], mag) >> 1) *
                2;
        }
        if (hs_on) {
            int hh = x * 0x200 + (nb == x ? 0xD0 : 0x34);
            int sd = (((p13 >> 8) & 1) ? 0x200 : 0x100) ^ (nb * 0x100);
            sum += ((opval(w[2], hh, s.att4[14][j], mag) >> 1) +
                    (opval(w[3], sd, s.att4[15][j], mag) >> 1)) *
                   2;
        }
        if (tt_on) {
            int tc = 0x100 + x * 0x200;
            sum += ((opval(w[4], s.phase[16][j], s.att4[16][j], mag) >> 1) +
                    (opval(w[5], tc, s.att4[17][j], mag) >> 1)) *
                   2;
        }
        s.mix[j] += sum;
    }
    bd.m1 = int16_t(m1);
    bd.m2 = int16_t(m2);
    bd.mnew = int16_t(mnew);
    shift_memory_idle(chip.ch[7], len); // their Mnew is not updated in rhythm mode
    shift_memory_idle(chip.ch[8], len);
}

// From this total attenuation (times 4) on, every waveform value is 0: MAG(L) = 0 for L >= 13 *
// 256.
constexpr int silent_att4 = 13 << 8;

// Shifts the last min(len, 3) of a block's modulator values `last` (oldest first) into the
// channel's memory: the state after `len` steps.
void memory_after(Opl2Channel &ch, int len, const int *last) {
    int n = std::min(len, 3);
    for (int i = 3 - n; i < 3; i++) {
        ch.m2 = ch.m1;
        ch.m1 = ch.mnew;
        ch.mnew = int16_t(last[i]);
    }
}

// How a melodic channel is mixed in a block. A channel with an operator that stays inaudible
// all through the block needs far less work than the full loop: a silent modulator only leaves
// its last value behind for one step, and a silent carrier of an FM channel without feedback
// silences the channel, leaving just the last modulator values to keep.
enum class Plan : uint8_t { idle, silent_modulator, silent_fm_carrier, full };

Plan plan_channel(const Opl2Chip &chip, int c, const Scratch &s) {
    if (!chip.ch[c].active) return Plan::idle;
    if (s.att_min[2 * c] >= silent_att4) return Plan::silent_modulator;
    uint8_t rc0 = chip.reg[0xC0 + c];
    if (s.att_min[2 * c + 1] >= silent_att4 && (rc0 & 0x0F) == 0) return Plan::silent_fm_carrier;
    return Plan::full;
}

void mix_silent_modulator(Opl2Chip &chip, int c, int len, Scratch &s, const Opl2Tables &t) {
    Opl2Channel &ch = chip.ch[c];
    bool additive = chip.reg[0xC0 + c] & 1;
    // Step 0 still sees the modulator value of the step before the block, as M1.
    int m1 = ch.mnew;
    if (s.att_min[2 * c + 1] >= silent_att4) {
        if (additive) s.mix[0] += m1 >> 1;
    } else {
        const uint16_t *wc = t.wave[chip.op[2 * c + 1].ws];
        const uint16_t *pc = s.phase[2 * c + 1], *ac = s.att4[2 * c + 1];
        if (additive)
            s.mix[0] += (m1 >> 1) + (opval(wc, pc[0], ac[0], t.mag) >> 1);
        else
            s.mix[0] += opval(wc, pc[0] + (m1 >> 1), ac[0], t.mag) >> 1;
        for (int j = 1; j < len; j++) s.mix[j] += opval(wc, pc[j], ac[j], t.mag) >> 1;
    }
    const int zeros[3] = {0, 0, 0};
    memory_after(ch, len, zeros);
}

void keep_last_modulator_values(Opl2Chip &chip, int c, int len, Scratch &s, const Opl2Tables &t) {
    const uint16_t *wm = t.wave[chip.op[2 * c].ws];
    const uint16_t *pm = s.phase[2 * c], *am = s.att4[2 * c];
    int last[3] = {0, 0, 0};
    for (int j = std::max(0, len - 3), i = 3 - std::min(len, 3); j < len; j++, i++)
        last[i] = opval(wm, pm[j], am[j], t.mag);
    memory_after(chip.ch[c], len, last);
}

// Produces `len` steps with no key evaluation after the first one.
void block(Opl2Chip &chip, int16_t *out, int len, Scratch &s, const Opl2Tables &t) {
    bool rhythm = chip.reg[0xBD] & 0x20;
    uint32_t c0 = chip.env_counter + 1;
    noise_run(chip, len, rhythm ? s.noise : nullptr);
    am_run(chip, len, s.amv);
    unsigned pm_counter = chip.pm_counter;

    // Envelopes of all operators, attenuation arrays of those that may be heard. An operator
    // of a silent (inactive) channel still moves: that matters once it is keyed again.
    for (int i = 0; i < 18; i++) {
        Opl2Operator &op = chip.op[i];
        if (!chip.ch[i >> 1].active) {
            if (!(op.state == opl2_release && op.ea == 0x3FF)) envelope_run(op, c0, len, s.ea, t);
            continue;
        }
        envelope_run(op, c0, len, s.ea, t);
        s.att_min[i] = uint16_t(attenuation_run(op, s.ea, s.amv, len, s.att4[i]));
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
        plan[c] = plan_channel(chip, c, s);
        indexes[2 * c] = plan[c] == Plan::full || plan[c] == Plan::silent_fm_carrier;
        indexes[2 * c + 1] = plan[c] == Plan::full || (plan[c] == Plan::silent_modulator &&
                                                       s.att_min[2 * c + 1] < silent_att4);
    }
    if (rhythm) indexes[14] = indexes[17] = true;
    for (int i = 0; i < 18; i++)
        phase_run(chip.op[i], pm_counter, len, indexes[i] ? s.phase[i] : nullptr);
    chip.pm_counter = uint16_t(pm_counter + unsigned(len));

    std::fill(s.mix, s.mix + len, 0);
    Voice voices[9];
    int voice_channel[9];
    int nv = 0;
    for (int c = 0; c < melodic; c++) {
        Opl2Channel &ch = chip.ch[c];
        switch (plan[c]) {
        case Plan::idle:
            shift_memory_idle(ch, len);
            continue;
        case Plan::silent_modulator:
            mix_silent_modulator(chip, c, len, s, t);
            continue;
        case Plan::silent_fm_carrier:
            keep_last_modulator_values(chip, c, len, s, t);
            continue;
        case Plan::full:
            break;
        }
        uint8_t rc0 = chip.reg[0xC0 + c];
        int fb = (rc0 >> 1) & 7;
        voice_channel[nv] = c;
        Voice &v = voices[nv++];
        v.p = s.phase[2 * c];
        v.wm = t.wave[chip.op[2 * c].ws];
        v.wc = t.wave[chip.op[2 * c + 1].ws];
        v.fb_shift = fb ? 10 - fb : 0;
        v.fb_mask = fb ? -1 : 0;
        v.off_mask = (rc0 & 1) ? 0 : -1;
        v.add_mask = ~v.off_mask;
        v.m1 = ch.m1;
        v.m2 = ch.m2;
        v.mnew = ch.mnew;
    }
    melodic_mix(voices, nv, len, s.mix, t.mag);
    for (int k = 0; k < nv; k++) {
        Opl2Channel &ch = chip.ch[voice_channel[k]];
        ch.m1 = int16_t(voices[k].m1);
        ch.m2 = int16_t(voices[k].m2);
        ch.mnew = int16_t(voices[k].mnew);
    }
    if (rhythm) rhythm_mix(chip, s, len, t);
    for (int j = 0; j < len; j++) out[j] = opl2_dac(s.mix[j]);
}

} // namespace

void opl2_generate(Opl2Chip &chip, int16_t *out, size_t n) {
    const Opl2Tables &t = opl2_tables();
    static thread_local Scratch s;
    while (n > 0) {
        bool eval = chip.eval_pending || chip.idle_steps == 4096;
        int len = int(std::min<size_t>(n, block_max));
        // The next forced evaluation starts a new block.
        if (!eval) len = std::min(len, 4096 - int(chip.idle_steps));
        // So does a CSM key-on: it is evaluated in the step after timer 1 expires.
        bool csm = chip.t1_running && (chip.reg[0x08] & 0x80);
        if (csm) len = std::min(len, int(chip.t1_count));
        if (eval) {
            opl2_evaluate_keys(chip);
            chip.eval_pending = 0;
            chip.idle_steps = uint16_t(len - 1);
        } else {
            chip.idle_steps = uint16_t(chip.idle_steps + len);
        }
        block(chip, out, len, s, t);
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
        n -= size_t(len);
    }
}
