// The channels' outputs over a block, from the operators' phase and attenuation arrays.
//
// The modulator of a channel with feedback is a chain: each step's value depends on the two
// before it through two table lookups, so one channel alone waits on its own loads. The loop
// below therefore runs up to four such channels side by side with their memories in registers,
// and gives the processor the independent work of the carriers heard on their own alongside.
#include "platform/opl2/opl2_block.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// A melodic channel with both operators audible. Its feedback is computed without a branch or
// mask on the modulator's chain: with B = 2^14, (M1 + M2) >> s = ((M1 + M2 + B) >> s) - (B >> s)
// for s <= 14, where M1 + M2 + B is never negative, and a shift by 31 gives 0 for FB = 0. The
// constant B >> s is taken off the waveform pointer, which points into the wide table.
constexpr int fb_bias = 1 << 14;

struct Voice {
    const uint16_t *steps;  // the modulator's arrays; the carrier's follow (opl2_block.h)
    const uint16_t *wm;     // modulator waveform, wide table, at phase 0 minus B >> s
    const uint16_t *wc;     // carrier waveform
    unsigned fb_shift;      // s = 10 - FB, or 31 without feedback
    int off_mask, add_mask; // M1 / 2 goes to the carrier phase (FM) or the output
    int c;
    int16_t *tap; // the channel's own output, with the voice tap on
};

// The carrier of a channel whose modulator is silent, heard on its own.
struct Carrier {
    const uint16_t *steps; // the carrier's arrays
    const uint16_t *wc;
    int c;
    int16_t *tap;
};

inline int opval(const uint16_t *wave, int p, int att4, const int16_t *mag) {
    return mag[unsigned(wave[p & 1023]) + unsigned(att4)];
}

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

// Channel `c`'s output at step `j` goes into the mix, and is its output at the tap (which each
// channel's loop writes once per step: no clearing first, no sum to read back).
template <bool Tap> inline void put_output(Scratch &s, int c, int j, int out) {
    s.mix[j] += out;
    if constexpr (Tap) s.voice[c][j] = int16_t(out);
}

// `N` channels with both operators audible and `C` carriers on their own, through `len` steps.
template <int N, int C, bool Tap>
void run_channels(Opl2Chip &chip, const Voice *v, const Carrier *car, int len, Scratch &s,
                  const int16_t *mag) {
    constexpr int n = N > 0 ? N : 1;
    int a[n], bb[n], b_last[n]; // M1, and M2 + B, of each step
    for (int k = 0; k < N; k++) {
        a[k] = chip.ch[v[k].c].mnew;
        bb[k] = chip.ch[v[k].c].m1 + fb_bias;
    }
    auto step = [&](int j) __attribute__((always_inline)) {
        int sum = 0;
#pragma GCC unroll 4
        for (int k = 0; k < N; k++) {
            const uint16_t *p = v[k].steps + j;
            // The chain: one add, one shift and the two lookups.
            unsigned fb = unsigned(a[k] + bb[k]) >> v[k].fb_shift;
            const int16_t *mag_m = mag + p[mod_att];
            int mod = mag_m[v[k].wm[p[mod_phase] + fb]];
            int half = a[k] >> 1;
            int out =
                (opval(v[k].wc, p[car_phase] + (half & v[k].off_mask), p[car_att], mag) >> 1) +
                (half & v[k].add_mask);
            if constexpr (Tap) v[k].tap[j] = int16_t(out);
            sum += out;
            bb[k] = a[k] + fb_bias;
            a[k] = mod;
        }
#pragma GCC unroll 4
        for (int e = 0; e < C; e++) {
            const uint16_t *p = car[e].steps + j;
            int out = mag[unsigned(car[e].wc[p[0]]) + p[block_len]] >> 1;
            if constexpr (Tap) car[e].tap[j] = int16_t(out);
            sum += out;
        }
        s.mix[j] += sum;
    };
    for (int j = 0; j < len - 1; j++) step(j);
    for (int k = 0; k < N; k++) b_last[k] = bb[k] - fb_bias;
    step(len - 1);
    for (int k = 0; k < N; k++) {
        Opl2Channel &ch = chip.ch[v[k].c];
        ch.m2 = int16_t(b_last[k]);
        ch.m1 = int16_t(bb[k] - fb_bias);
        ch.mnew = int16_t(a[k]);
    }
}

// run_channels for every count of up to four of each kind.
constexpr int group_max = 4;
using RunChannels = void (*)(Opl2Chip &, const Voice *, const Carrier *, int, Scratch &,
                             const int16_t *);

template <bool Tap, int N, int... C>
constexpr std::array<RunChannels, sizeof...(C)> run_row(std::integer_sequence<int, C...>) {
    return {run_channels<N, C, Tap>...};
}

template <bool Tap, int... N> constexpr auto run_table(std::integer_sequence<int, N...>) {
    return std::array{run_row<Tap, N>(std::make_integer_sequence<int, group_max + 1>())...};
}

// Runs `nv` channels with both operators audible and `nc` carriers on their own: the former in
// groups as even as they come, each taking carriers along, and passes of carriers alone for
// those left over.
template <bool Tap>
void run_all(Opl2Chip &chip, const Voice *v, int nv, const Carrier *car, int nc, int len,
             Scratch &s, const int16_t *mag) {
    static constexpr auto table = run_table<Tap>(std::make_integer_sequence<int, group_max + 1>());
    int groups = (nv + group_max - 1) / group_max;
    for (int g = 0; g < groups; g++) {
        int n = nv / (groups - g);
        int c = std::min(nc, group_max);
        table[n][c](chip, v, car, len, s, mag);
        v += n;
        nv -= n;
        car += c;
        nc -= c;
    }
    while (nc > 0) {
        int c = std::min(nc, group_max);
        table[0][c](chip, v, car, len, s, mag);
        car += c;
        nc -= c;
    }
}

// A channel whose modulator stays silent: its carrier alone, except that step 0 still sees the
// modulator value of the step before the block, as M1. Carriers that may be heard go to `car`
// for the shared loop, which computes them as if M1 were 0; step 0 is mended here in the mix,
// and returned, to be added to the channel's step 0 at the tap once the loop has written it.
int silent_modulator(Opl2Chip &chip, int c, int len, Scratch &s, const Opl2Tables &t, Carrier *car,
                     int &nc, bool &heard) {
    Opl2Channel &ch = chip.ch[c];
    bool additive = chip.reg[0xC0 + c] & 1;
    int m1 = ch.mnew, mend = 0;
    heard = s.att_min[2 * c + 1] < silent_att4;
    if (!heard) {
        if (additive) mend = m1 >> 1;
    } else {
        const uint16_t *wc = t.wave[chip.op[2 * c + 1].ws];
        const OpSteps &oc = s.op[2 * c + 1];
        car[nc++] = Carrier{oc.phase, wc, c, s.voice[c]};
        if (m1 != 0) {
            int plain = opval(wc, oc.phase[0], oc.att4[0], t.mag) >> 1;
            int exact = additive ? (m1 >> 1) + plain
                                 : opval(wc, oc.phase[0] + (m1 >> 1), oc.att4[0], t.mag) >> 1;
            mend = exact - plain;
        }
    }
    s.mix[0] += mend;
    const int zeros[3] = {0, 0, 0};
    memory_after(ch, len, zeros);
    return mend;
}

void keep_last_modulator_values(Opl2Chip &chip, int c, int len, Scratch &s, const Opl2Tables &t) {
    const uint16_t *wm = t.wave[chip.op[2 * c].ws];
    const OpSteps &om = s.op[2 * c];
    int last[3] = {0, 0, 0};
    for (int j = std::max(0, len - 3), i = 3 - std::min(len, 3); j < len; j++, i++)
        last[i] = opval(wm, om.phase[j], om.att4[j], t.mag);
    memory_after(chip.ch[c], len, last);
}

// Channels 6, 7 and 8 in rhythm mode: bass drum, high-hat + snare, tom-tom + top cymbal.
template <bool Tap> void rhythm_mix(Opl2Chip &chip, Scratch &s, int len, const Opl2Tables &t) {
    const int16_t *mag = t.mag;
    Opl2Channel &bd = chip.ch[6];
    bool bd_on = bd.active, hs_on = chip.ch[7].active, tt_on = chip.ch[8].active;
    const uint16_t *w[6];
    for (int i = 0; i < 6; i++) w[i] = t.wave[chip.op[12 + i].ws];
    uint8_t c6 = chip.reg[0xC6];
    int fb = (c6 >> 1) & 7;
    int fb_shift = fb ? 10 - fb : 0, fb_mask = fb ? -1 : 0, off_mask = (c6 & 1) ? 0 : -1;
    int m1 = bd.m1, m2 = bd.m2, mnew = bd.mnew;
    const OpSteps *op = s.op + 12;
    for (int j = 0; j < len; j++) {
        m2 = m1;
        m1 = mnew;
        int p13 = op[2].phase[j], p17 = op[5].phase[j];
        int x = (((p13 >> 2) ^ (p13 >> 7)) | (p13 >> 3) | ((p17 >> 5) ^ (p17 >> 3))) & 1;
        int nb = s.noise[j];
        if (bd_on) {
            int f = ((m1 + m2) >> fb_shift) & fb_mask;
            mnew = opval(w[0], op[0].phase[j] + f, op[0].att4[j], mag);
            int car = opval(w[1], op[1].phase[j] + ((mnew >> 1) & off_mask), op[1].att4[j], mag);
            put_output<Tap>(s, 6, j, (car >> 1) * 2);
        }
        if (hs_on) {
            int hh = x * 0x200 + (nb == x ? 0xD0 : 0x34);
            int sd = (((p13 >> 8) & 1) ? 0x200 : 0x100) ^ (nb * 0x100);
            put_output<Tap>(s, 7, j,
                            ((opval(w[2], hh, op[2].att4[j], mag) >> 1) +
                             (opval(w[3], sd, op[3].att4[j], mag) >> 1)) *
                                2);
        }
        if (tt_on) {
            int tc = 0x100 + x * 0x200;
            put_output<Tap>(s, 8, j,
                            ((opval(w[4], op[4].phase[j], op[4].att4[j], mag) >> 1) +
                             (opval(w[5], tc, op[5].att4[j], mag) >> 1)) *
                                2);
        }
    }
    bd.m1 = int16_t(m1);
    bd.m2 = int16_t(m2);
    bd.mnew = int16_t(mnew);
    shift_memory_idle(chip.ch[7], len); // their Mnew is not updated in rhythm mode
    shift_memory_idle(chip.ch[8], len);
}

template <bool Tap>
void mix_block(Opl2Chip &chip, const Plan *plan, int len, Scratch &s, const Opl2Tables &t) {
    bool rhythm = chip.reg[0xBD] & 0x20;
    int melodic = rhythm ? 6 : 9;
    std::fill(s.mix, s.mix + len, 0);
    Voice voices[9];
    Carrier car[9];
    int nv = 0, nc = 0;
    bool written[9] = {}; // the channel's loop writes its output at the tap
    int mend[9] = {};     // then added to its step 0
    for (int c = 0; c < melodic; c++) {
        Opl2Channel &ch = chip.ch[c];
        switch (plan[c]) {
        case Plan::idle:
            shift_memory_idle(ch, len);
            continue;
        case Plan::silent_modulator:
            mend[c] = silent_modulator(chip, c, len, s, t, car, nc, written[c]);
            continue;
        case Plan::silent_fm_carrier:
            keep_last_modulator_values(chip, c, len, s, t);
            continue;
        case Plan::full:
            break;
        }
        uint8_t rc0 = chip.reg[0xC0 + c];
        int fb = (rc0 >> 1) & 7;
        Voice &v = voices[nv++];
        v.steps = s.op[2 * c].phase;
        v.fb_shift = fb ? unsigned(10 - fb) : 31;
        v.wm =
            t.wave_wide[chip.op[2 * c].ws] + opl2_wave_wide_zero - (fb ? fb_bias >> (10 - fb) : 0);
        v.wc = t.wave[chip.op[2 * c + 1].ws];
        v.off_mask = (rc0 & 1) ? 0 : -1;
        v.add_mask = ~v.off_mask;
        v.c = c;
        v.tap = s.voice[c];
        written[c] = true;
    }
    run_all<Tap>(chip, voices, nv, car, nc, len, s, t.mag);
    if (rhythm) {
        rhythm_mix<Tap>(chip, s, len, t);
        for (int c = 6; c < 9; c++) written[c] = chip.ch[c].active;
    }
    if constexpr (Tap)
        for (int c = 0; c < 9; c++) {
            if (!written[c]) std::fill(s.voice[c], s.voice[c] + len, int16_t(0));
            s.voice[c][0] = int16_t(s.voice[c][0] + mend[c]);
        }
}

} // namespace

Plan opl2_plan_channel(const Opl2Chip &chip, int c, const Scratch &s) {
    if (!chip.ch[c].active) return Plan::idle;
    if (s.att_min[2 * c] >= silent_att4) return Plan::silent_modulator;
    uint8_t rc0 = chip.reg[0xC0 + c];
    if (s.att_min[2 * c + 1] >= silent_att4 && (rc0 & 0x0F) == 0) return Plan::silent_fm_carrier;
    return Plan::full;
}

void opl2_mix_block(Opl2Chip &chip, const Plan *plan, int len, Scratch &s, const Opl2Tables &t,
                    bool tap) {
    if (tap)
        mix_block<true>(chip, plan, len, s, t);
    else
        mix_block<false>(chip, plan, len, s, t);
}
