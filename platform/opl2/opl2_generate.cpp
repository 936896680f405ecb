// Sample generation of the chip model.
//
// Between two register writes only the envelopes, phases, LFOs and noise move, so samples are
// made in blocks of steps that share one register state and contain no key evaluation except,
// possibly, at their first step. Within a block each operator is run on its own: its envelope
// jumps from one update step to the next (a slow rate updates only every 2^n steps, and a
// finished envelope not at all), its phase is a running sum, and the total attenuation of every
// step goes into a small array. The channels are then mixed step by step from those arrays, all
// active channels side by side so that the feedback loops of different channels overlap.
// Operators of silent (inactive) channels are only advanced, never looked up.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_internal.h"
#include "platform/opl2/opl2_tables.h"

#include <algorithm>

namespace {

constexpr int block_max = 256;

struct Scratch {
    uint16_t phase[18][block_max]; // 10-bit waveform index after each step's phase clock
    uint16_t att4[18][block_max];  // total attenuation after each step's clock, times 4
    uint16_t ea[block_max];
    uint16_t amv[block_max];
    uint8_t noise[block_max];
    int32_t mix[block_max];
};

// One active two-operator channel of a block, with its modulator memory.
struct Voice {
    const uint16_t *pm, *am, *pc, *ac; // phase index and attenuation of modulator and carrier
    const uint16_t *wm, *wc;           // their waveforms
    int fb_shift, fb_mask;             // feedback: ((M1 + M2) >> shift) & mask
    int off_mask, add_mask;            // M1 / 2 goes to the carrier phase (FM) or the output
    int m1, m2, mnew;
};

inline int opval(const uint16_t *wave, int p, int att4, const int16_t *mag) {
    unsigned w = wave[p & 1023];
    int m = mag[(w & 0x7FFF) + unsigned(att4)];
    int neg = -int(w >> 15);
    return (m ^ neg) - neg;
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

void attenuation_run(const Opl2Operator &op, const uint16_t *ea, const uint16_t *amv, int len,
                     uint16_t *att4) {
    int tlk = op.tlk;
    if (op.am) {
        for (int j = 0; j < len; j++)
            att4[j] = uint16_t(std::min(0x3FF, ea[j] + amv[j] + tlk) << 2);
    } else {
        for (int j = 0; j < len; j++) att4[j] = uint16_t(std::min(0x3FF, ea[j] + tlk) << 2);
    }
}

void lfo_run(Opl2Chip &chip, int len, Scratch &s, bool want_noise) {
    unsigned a = chip.am_counter;
    int shift = (chip.reg[0xBD] & 0x80) ? 7 : 9;
    for (int j = 0; j < len; j++) {
        int tri = a < 6720 ? int(a) : 13503 - int(a);
        s.amv[j] = uint16_t(tri >> shift);
        a = a + 1 == 13440 ? 0 : a + 1;
    }
    chip.am_counter = uint16_t(a);
    uint32_t n = chip.noise;
    for (int j = 0; j < len; j++) {
        uint32_t bit = ((n >> 22) ^ (n >> 8) ^ (n >> 7) ^ n) & 1;
        n = ((n << 1) | bit) & 0xFFFFFF;
        if (want_noise) s.noise[j] = uint8_t(n >> 23);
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
        int sum = 0;
        for (int k = 0; k < nv; k++) {
            Voice &v = voices[k];
            int m2 = v.m1, m1 = v.mnew;
            int fb = ((m1 + m2) >> v.fb_shift) & v.fb_mask;
            int mod = opval(v.wm, v.pm[j] + fb, v.am[j], mag);
            int half = m1 >> 1;
            int car = opval(v.wc, v.pc[j] + (half & v.off_mask), v.ac[j], mag) >> 1;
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

// Produces `len` steps with no key evaluation after the first one.
void block(Opl2Chip &chip, int16_t *out, int len, Scratch &s, const Opl2Tables &t) {
    bool rhythm = chip.reg[0xBD] & 0x20;
    uint32_t c0 = chip.env_counter + 1;
    lfo_run(chip, len, s, rhythm);
    unsigned pm_counter = chip.pm_counter;

    // Operators: envelope, phase and attenuation arrays for those that will be heard.
    for (int i = 0; i < 18; i++) {
        Opl2Operator &op = chip.op[i];
        bool heard = chip.ch[i >> 1].active || (rhythm && (i == 14 || i == 17));
        if (!heard) {
            // Its envelope still moves, and its phase: both matter once it is keyed again
            // (rhythm channels 7 and 8 also read the high-hat and cymbal phases).
            if (!(op.state == opl2_release && op.ea == 0x3FF)) envelope_run(op, c0, len, s.ea, t);
            phase_run(op, pm_counter, len, nullptr);
            continue;
        }
        envelope_run(op, c0, len, s.ea, t);
        phase_run(op, pm_counter, len, s.phase[i]);
        attenuation_run(op, s.ea, s.amv, len, s.att4[i]);
    }
    chip.env_counter += uint32_t(len);
    chip.pm_counter = uint16_t(pm_counter + unsigned(len));
    chip.step_count = uint8_t(chip.step_count + len);

    Voice voices[9];
    int nv = 0;
    int melodic = rhythm ? 6 : 9;
    for (int c = 0; c < melodic; c++) {
        Opl2Channel &ch = chip.ch[c];
        if (!ch.active) {
            shift_memory_idle(ch, len);
            continue;
        }
        uint8_t rc0 = chip.reg[0xC0 + c];
        int fb = (rc0 >> 1) & 7;
        Voice &v = voices[nv++];
        v.pm = s.phase[2 * c];
        v.am = s.att4[2 * c];
        v.pc = s.phase[2 * c + 1];
        v.ac = s.att4[2 * c + 1];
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
    for (int k = 0, c = 0; k < nv; c++) {
        if (!chip.ch[c].active) continue;
        chip.ch[c].m1 = int16_t(voices[k].m1);
        chip.ch[c].m2 = int16_t(voices[k].m2);
        chip.ch[c].mnew = int16_t(voices[k].mnew);
        k++;
    }
    if (rhythm) {
        rhythm_mix(chip, s, len, t);
    }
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
