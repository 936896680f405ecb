// Reset, register writes and key evaluation of the chip model.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_internal.h"
#include "platform/opl2/opl2_tables.h"

#include <algorithm>
#include <cstring>

// Vibrato offset of each of the eight PM segments at full depth.
static constexpr int pm_full[8] = {8, 4, 0, -4, -8, -4, 0, 4};

void opl2_refresh_op(Opl2Chip &chip, int i) {
    const uint8_t *reg = chip.reg;
    Opl2Operator &op = chip.op[i];
    int c = i >> 1, slot = opl2_op_slot(i);
    uint8_t r20 = reg[0x20 + slot], r40 = reg[0x40 + slot], r60 = reg[0x60 + slot];
    uint8_t r80 = reg[0x80 + slot];
    int fnum = reg[0xA0 + c] | ((reg[0xB0 + c] & 3) << 8);
    int block = (reg[0xB0 + c] >> 2) & 7;

    int mul2 = opl2_mul2[r20 & 15];
    bool vib = r20 & 0x40, deep = reg[0xBD] & 0x40;
    for (int k = 0; k < 8; k++) {
        int pm = vib ? (deep ? pm_full[k] : pm_full[k] >> 1) : 0;
        // Vibrato shifts the doubled-twice frequency number in proportion to its top three bits:
        // fnum 580 at pm 8 gives 2320 + 16. The mask makes it wrap in 12 bits, so fnum 1023 gives
        // 4120, which becomes 24.
        unsigned f = unsigned((fnum << 2) + ((pm * (fnum >> 7)) >> 1)) & 0xFFF;
        unsigned p = (f << block) >> 2;
        op.incr[k] = (p * unsigned(mul2)) >> 1;
    }

    // Key code 0..15: the block, then one frequency bit, which register 08h selects; hence a write
    // there refreshes all operators.
    int kc = (block << 1) | ((reg[0x08] & 0x40) ? (fnum >> 8) & 1 : (fnum >> 9) & 1);
    int ksr = (r20 & 0x10) ? kc : kc >> 2;
    // Rate 0 stays 0 whatever the key scaling, which freezes the envelope; others are capped, as 4
    // * 15 + 15 = 75 becomes 63.
    auto rate = [ksr](int r) { return uint8_t(r == 0 ? 0 : std::min(63, 4 * r + ksr)); };
    op.rate[opl2_attack] = rate(r60 >> 4);
    op.rate[opl2_decay] = rate(r60 & 15);
    op.rate[opl2_release] = rate(r80 & 15);
    // Rate 0 holds the sustain level until key-off; otherwise the sound fades on at the release
    // rate.
    op.rate[opl2_sustain] = (r20 & 0x20) ? 0 : op.rate[opl2_release];
    int sl = r80 >> 4;
    op.sl = uint16_t(sl == 15 ? 0x3E0 : sl * 32);

    static constexpr int ksl_shift[4] = {-1, 2, 1, 3}; // register field bits are swapped
    int q = ksl_shift[r40 >> 6];
    int ksl = 0;
    // Each block below 7 takes 8 off the base, not below 0. The test also keeps the shift count
    // from being -1.
    if (q >= 0) ksl = std::max(0, opl2_ksl_base[fnum >> 6] - 8 * (7 - block)) << q;
    op.tlk = uint16_t((r40 & 63) * 8 + ksl);
    op.am = r20 >> 7;
    op.ws = reg[0xE0 + slot] & 3;
}

void opl2_reset(Opl2Chip &chip) {
    std::memset(&chip, 0, sizeof chip);
    for (Opl2Operator &op : chip.op) {
        op.ea = 0x3FF;
        op.state = opl2_release;
    }
    chip.noise = 1;
    chip.eval_pending = 1; // reset counts as a write
    for (int i = 0; i < 18; i++) opl2_refresh_op(chip, i);
}

static void write_04(Opl2Chip &chip, uint8_t val) {
    // With bit 7 set the other bits are ignored, so a running timer goes on undisturbed.
    if (val & 0x80) {
        chip.reg[0x04] |= 0x80;
        return;
    }
    chip.reg[0x04] = val;
    if (!(val & 1))
        chip.t1_running = 0;
    else if (!chip.t1_running) {
        // Only a stopped timer loads its count here; a running one picks up a changed preset at
        // its next expiry.
        chip.t1_running = 1;
        chip.t1_count = opl2_timer1_period(chip.reg[0x02]);
    }
}

static void write_rhythm_keys(Opl2Chip &chip, uint8_t val) {
    bool on = val & 0x20;
    chip.op[12].key_rhythm = chip.op[13].key_rhythm = on && (val & 0x10); // bass drum
    chip.op[15].key_rhythm = on && (val & 0x08);                          // snare drum
    chip.op[16].key_rhythm = on && (val & 0x04);                          // tom-tom
    chip.op[17].key_rhythm = on && (val & 0x02);                          // top cymbal
    chip.op[14].key_rhythm = on && (val & 0x01);                          // high-hat
}

void opl2_write(Opl2Chip &chip, uint8_t reg, uint8_t val) {
    chip.eval_pending = 1;
    if (reg == 0x04) {
        write_04(chip, val);
        return;
    }
    chip.reg[reg] = val;
    if (reg == 0x08) {
        for (int i = 0; i < 18; i++) opl2_refresh_op(chip, i);
    } else if (reg >= 0x20 && reg < 0xA0) {
        int slot = reg & 0x1F;
        // Offsets from 16h up are rejected before the table lookup, and a negative entry marks a
        // slot without an operator.
        if ((reg & 0x1F) < 0x16 && opl2_slot_op[slot] >= 0)
            opl2_refresh_op(chip, opl2_slot_op[slot]);
    } else if (reg >= 0xE0 && reg < 0xF6) {
        int slot = reg - 0xE0;
        if (opl2_slot_op[slot] >= 0) opl2_refresh_op(chip, opl2_slot_op[slot]);
    } else if ((reg >= 0xA0 && reg <= 0xA8) || (reg >= 0xB0 && reg <= 0xB8)) {
        int c = reg & 0x0F;
        // This only sets the input level: an off and on again between two samples leaves no edge
        // to see.
        if (reg >= 0xB0) chip.op[2 * c].key_normal = chip.op[2 * c + 1].key_normal = (val >> 5) & 1;
        opl2_refresh_op(chip, 2 * c);
        opl2_refresh_op(chip, 2 * c + 1);
    } else if (reg == 0xBD) {
        write_rhythm_keys(chip, val);
        for (int i = 0; i < 18; i++) opl2_refresh_op(chip, i);
    }
}

void opl2_evaluate_keys(Opl2Chip &chip) {
    for (Opl2Operator &op : chip.op) {
        uint8_t level = op.key_normal | op.key_rhythm | op.key_csm;
        // The inputs are compared as one level, so a second source keying a held operator does not
        // restart it.
        if (level != op.key) {
            op.key = level;
            if (level) {
                if (op.state != opl2_attack) {
                    op.state = opl2_attack;
                    op.phase = 0;
                    // The envelope clock makes no progress in an attack at rate 62 or 63, so the
                    // jump to full level must happen here.
                    if (op.rate[opl2_attack] >= 62) op.ea = 0;
                }
            } else if (op.state != opl2_release) {
                op.state = opl2_release;
            }
        }
        // A CSM key lasts for one evaluation; the next one releases operators that nothing else
        // holds.
        op.key_csm = 0;
    }
    for (int c = 0; c < 9; c++) {
        const Opl2Operator &a = chip.op[2 * c];
        const Opl2Operator &b = chip.op[2 * c + 1];
        // A released operator at 380h or more is inaudible: times 4 that is 3584, past silent_att4
        // (3328).
        chip.ch[c].active =
            a.state != opl2_release || a.ea < 0x380 || b.state != opl2_release || b.ea < 0x380;
    }
}
