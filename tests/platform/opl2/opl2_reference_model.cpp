// A second, deliberately plain model of the chip's sample loop: every operator is clocked and
// every active channel computed one step at a time, exactly in the order the chip does it. The
// tests compare the optimised generator with it on random register traffic.
#include "tests/platform/opl2/opl2_reference_model.h"
#include "platform/opl2/opl2_internal.h"
#include "platform/opl2/opl2_tables.h"

// Moves one operator's envelope on by one sample. ea is attenuation, 0 loudest and 0x3FF silent.
// Both state changes come before the rate is read, so an attack already at 0 can pass through
// decay into sustain in one call when sl is 0, and the new state's rate applies at once.
static void envelope_clock(Opl2Operator &op, uint32_t counter, const Opl2Tables &t) {
    if (op.state == opl2_attack && op.ea == 0) op.state = opl2_decay;
    if (op.state == opl2_decay && op.ea >= op.sl) op.state = opl2_sustain;
    int r = op.rate[op.state];
    int s = r >> 2;
    int i;
    // Rates below 44 step only when the low 11 - s counter bits are zero, and the next three bits
    // pick the column: r = 20 gives s = 5 and shift = 6, one update in 64 samples. Higher rates
    // update on every sample.
    if (s < 11) {
        int shift = 11 - s;
        if (counter & ((1u << shift) - 1)) return;
        i = (counter >> shift) & 7;
    } else {
        i = counter & 7;
    }
    int inc = t.inc[r][i];
    if (op.state == opl2_attack) {
        // ~ea is -(ea + 1), so the step shrinks as ea nears 0: with inc 1, ea 256 gives -257 >> 4
        // = -17 and becomes 239. The shift rounds down, which lets ea 1 still reach 0. Rates 62
        // and 63 leave ea alone here.
        if (r < 62) op.ea = uint16_t(op.ea + ((~int(op.ea) * inc) >> 4));
    } else {
        int ea = op.ea + inc;
        op.ea = uint16_t(ea >= 0x400 ? 0x3FF : ea);
    }
}

static inline int opval(const Opl2Operator &op, int p, int amval, const Opl2Tables &t) {
    int att = op.ea + (op.am ? amval : 0) + op.tlk;
    // The clamp bounds the table index, since tremolo and level can push the sum past the
    // envelope's own limit.
    if (att > 0x3FF) att = 0x3FF;
    // The mask wraps phase plus modulation into one period, negative sums included.
    uint16_t w = t.wave[op.ws][p & 1023];
    return t.mag[w + (att << 2)];
}

static inline int phase_index(const Opl2Operator &op) {
    return (op.phase >> 10) & 1023;
}

static int melodic_channel(Opl2Chip &chip, int c, int amval, const Opl2Tables &t) {
    Opl2Channel &ch = chip.ch[c];
    const Opl2Operator &mod = chip.op[2 * c];
    const Opl2Operator &car = chip.op[2 * c + 1];
    uint8_t rc0 = chip.reg[0xC0 + c];
    int fb = (rc0 >> 1) & 7;
    // Feedback averages the last two modulator outputs: 7 shifts the sum by 3, 1 shifts it by 9.
    // Zero needs its own case, as a shift by 10 would still let loud values through.
    int fbmod = fb ? (ch.m1 + ch.m2) >> (10 - fb) : 0;
    // The fresh modulator output is only stored. The lines below use m1, the previous sample's
    // value, so the carrier hears the modulator one sample late.
    ch.mnew = int16_t(opval(mod, phase_index(mod) + fbmod, amval, t));
    if (rc0 & 1) return (ch.m1 >> 1) + (opval(car, phase_index(car), amval, t) >> 1);
    return opval(car, phase_index(car) + (ch.m1 >> 1), amval, t) >> 1;
}

// The outputs of channels 6, 7 and 8 in rhythm mode, into voice[6..8].
static void rhythm_channels(Opl2Chip &chip, int amval, int noise_bit, const Opl2Tables &t,
                            int *voice) {
    int p13 = phase_index(chip.op[14]), p17 = phase_index(chip.op[17]);
    // One bit mixed from the phases of operators 14 and 17. Channels 7 and 8 both use it, so it is
    // computed even if one of them is inactive.
    int x = (((p13 >> 2) ^ (p13 >> 7)) | (p13 >> 3) | ((p17 >> 5) ^ (p17 >> 3))) & 1;
    if (chip.ch[6].active) { // bass drum
        Opl2Channel &ch = chip.ch[6];
        const Opl2Operator &mod = chip.op[12];
        const Opl2Operator &car = chip.op[13];
        uint8_t rc0 = chip.reg[0xC6];
        int fb = (rc0 >> 1) & 7;
        int fbmod = fb ? (ch.m1 + ch.m2) >> (10 - fb) : 0;
        int m = opval(mod, phase_index(mod) + fbmod, amval, t);
        ch.mnew = int16_t(m);
        // Unlike a melodic channel, the bass drum modulates with this sample's m, not m1. With the
        // additive bit set the modulator is not heard at all.
        int offset = (rc0 & 1) ? 0 : m >> 1;
        voice[6] = (opval(car, phase_index(car) + offset, amval, t) >> 1) * 2;
    }
    if (chip.ch[7].active) { // high-hat and snare drum
        // The high-hat has four possible phases: x 0 gives 0xD0 or 0x34 for noise 0 or 1, x 1
        // gives 0x234 or 0x2D0.
        int hh = x * 0x200 + (noise_bit == x ? 0xD0 : 0x34);
        int sd = (((p13 >> 8) & 1) ? 0x200 : 0x100) ^ (noise_bit * 0x100);
        voice[7] =
            ((opval(chip.op[14], hh, amval, t) >> 1) + (opval(chip.op[15], sd, amval, t) >> 1)) * 2;
    }
    if (chip.ch[8].active) { // tom-tom and top cymbal
        int tc = 0x100 + x * 0x200;
        voice[8] = ((opval(chip.op[16], phase_index(chip.op[16]), amval, t) >> 1) +
                    (opval(chip.op[17], tc, amval, t) >> 1)) *
                   2;
    }
}

static int16_t step(Opl2Chip &chip, const Opl2Tables &t, int16_t *voices) {
    chip.step_count++;
    // The counter restarts at 0 after an evaluation and 4096 idle samples follow, so without
    // writes every 4097th sample evaluates the keys.
    if (chip.eval_pending || chip.idle_steps == 4096) {
        opl2_evaluate_keys(chip);
        chip.eval_pending = 0;
        chip.idle_steps = 0;
    } else {
        chip.idle_steps++;
    }
    uint32_t counter = ++chip.env_counter;

    uint32_t n = chip.noise;
    uint32_t bit = ((n >> 22) ^ (n >> 8) ^ (n >> 7) ^ n) & 1;
    chip.noise = ((n << 1) | bit) & 0xFFFFFF;
    int noise_bit = (chip.noise >> 23) & 1;

    int a = chip.am_counter;
    // A triangle over 13440 samples: 6719 stays 6719, 6720 folds to 6783, 13439 falls to 64. The
    // peak is 52 with the deep setting and 13 without.
    int tri = a < 6720 ? a : 13503 - a;
    int amval = (chip.reg[0xBD] & 0x80) ? tri >> 7 : tri >> 9;
    chip.am_counter = uint16_t(a + 1 == 13440 ? 0 : a + 1);
    int k = (chip.pm_counter >> 10) & 7;
    chip.pm_counter++;

    for (int c = 0; c < 9; c++) {
        Opl2Channel &ch = chip.ch[c];
        // The memory shifts and the operators are clocked for inactive channels too, so a later
        // key-on continues from the right place. This must precede the voices, which read m1 as
        // the previous output.
        ch.m2 = ch.m1;
        ch.m1 = ch.mnew;
        for (int i = 2 * c; i < 2 * c + 2; i++) {
            envelope_clock(chip.op[i], counter, t);
            chip.op[i].phase += chip.op[i].incr[k];
        }
    }

    bool rhythm = chip.reg[0xBD] & 0x20;
    int voice[9] = {};
    for (int c = 0; c < (rhythm ? 6 : 9); c++)
        if (chip.ch[c].active) voice[c] = melodic_channel(chip, c, amval, t);
    if (rhythm) rhythm_channels(chip, amval, noise_bit, t, voice);
    int sum = 0;
    for (int c = 0; c < 9; c++) {
        sum += voice[c];
        if (voices) voices[c] = int16_t(voice[c]);
    }

    // The timer runs after the mix, so the keys it sets take effect in the next step's evaluation.
    if (chip.t1_running && --chip.t1_count == 0) {
        chip.t1_count = opl2_timer1_period(chip.reg[0x02]);
        if (chip.reg[0x08] & 0x80) {
            for (Opl2Operator &op : chip.op) op.key_csm = 1;
            chip.eval_pending = 1;
        }
    }
    return opl2_dac(sum);
}

void opl2_reference_generate(Opl2Chip &chip, int16_t *out, size_t n, int16_t *voices) {
    const Opl2Tables &t = opl2_tables();
    for (size_t i = 0; i < n; i++) out[i] = step(chip, t, voices ? voices + 9 * i : nullptr);
}
