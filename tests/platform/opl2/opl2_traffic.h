/*
 * Produces repeatable random register writes and run lengths, and checks that two chips driven by
 * them end up in the same state. A single generator feeds every choice, so the seed and the order
 * of calls together fix the whole sequence. One added or removed draw changes all the traffic
 * after it. A test typically applies some writes to both chips, runs both for the drawn length and
 * then compares them; the comparison stops at the first operator, channel or counter group that
 * differs.
 */
#pragma once
// Seeded random register traffic for the chip model's tests, and a comparison of two chips'
// whole state.
#include "platform/opl2/opl2.h"

#include <gtest/gtest.h>

#include <random>

struct Traffic {
    std::mt19937 rng;
    explicit Traffic(unsigned seed) : rng(seed) {}
    // Gives 0 to n - 1; n must be positive, because of the modulo.
    int below(int n) { return int(rng() % unsigned(n)); }

    // A register worth writing, and a value for it.
    void next_write(uint8_t &reg, uint8_t &val) {
        static const uint8_t bases[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
        // Drawn before the register is chosen, so it is the default value; cases 6 and 7 adjust
        // it.
        val = uint8_t(rng());
        switch (below(12)) {
        case 0:
            reg = 0xBD;
            break;
        case 1:
            reg = uint8_t(0xA0 + below(9));
            break;
        case 2:
        case 3:
            reg = uint8_t(0xB0 + below(9));
            break; // mostly key changes
        case 4:
            reg = uint8_t(0xC0 + below(9));
            break;
        case 5:
            reg = uint8_t(below(4) == 0 ? 0x08 : 0x02);
            break;
        case 6:
            reg = 0x04;
            // Half of these writes start timer 1 alone, the rest store an arbitrary byte.
            val = uint8_t(below(2) ? 0x01 : below(256));
            break;
        case 7:
            reg = 0x40 + uint8_t(below(0x16)), val &= 0x3F;
            break; // loud levels
        default:
            // Offsets run from 0 to 0x15, which also hits the gaps at 6, 7, 14 and 15 that belong
            // to no operator.
            reg = uint8_t(bases[below(5)] + below(0x16));
            break;
        }
    }

    // How many samples until the next write: short runs, block-sized runs and long idles.
    uint32_t next_run() {
        switch (below(8)) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return uint32_t(below(4));
        case 3:
            return uint32_t(250 + below(12));
        // 250 to 261 falls on both sides of 256.
        case 4:
            return uint32_t(4090 + below(14));
        // 4090 to 4103 falls on both sides of the 4096 idle steps that force a key evaluation, so
        // runs end just before and just after it.
        case 5:
            return uint32_t(below(20000));
        default:
            return uint32_t(below(600));
        }
    }
};

// Every field of the chip's state that the sample loop moves, compared one by one so that a
// difference names what differs.
inline testing::AssertionResult same_chip_state(const Opl2Chip &a, const Opl2Chip &b) {
    // Registers and phase increments are not compared, so a difference there shows only once it
    // reaches a phase, an envelope or another field below.
    for (int i = 0; i < 18; i++) {
        const Opl2Operator &x = a.op[i], &y = b.op[i];
        if (x.phase != y.phase || x.ea != y.ea || x.state != y.state || x.key != y.key)
            return testing::AssertionFailure()
                   << "operator " << i << ": phase " << x.phase << "/" << y.phase << ", EA " << x.ea
                   << "/" << y.ea << ", state " << int(x.state) << "/" << int(y.state) << ", key "
                   << int(x.key) << "/" << int(y.key);
    }
    for (int c = 0; c < 9; c++) {
        const Opl2Channel &x = a.ch[c], &y = b.ch[c];
        if (x.m1 != y.m1 || x.m2 != y.m2 || x.mnew != y.mnew || x.active != y.active)
            return testing::AssertionFailure()
                   << "channel " << c << ": M1 " << x.m1 << "/" << y.m1 << ", M2 " << x.m2 << "/"
                   << y.m2 << ", Mnew " << x.mnew << "/" << y.mnew << ", active " << int(x.active)
                   << "/" << int(y.active);
    }
    if (a.env_counter != b.env_counter || a.step_count != b.step_count ||
        a.am_counter != b.am_counter || a.pm_counter != b.pm_counter || a.noise != b.noise ||
        a.idle_steps != b.idle_steps || a.eval_pending != b.eval_pending ||
        a.t1_running != b.t1_running || a.t1_count != b.t1_count)
        return testing::AssertionFailure()
               << "counters: envelope " << a.env_counter << "/" << b.env_counter << ", step "
               << int(a.step_count) << "/" << int(b.step_count) << ", AM " << a.am_counter << "/"
               << b.am_counter << ", PM " << a.pm_counter << "/" << b.pm_counter << ", noise "
               << a.noise << "/" << b.noise << ", idle " << a.idle_steps << "/" << b.idle_steps
               << ", timer 1 " << a.t1_count << "/" << b.t1_count;
    return testing::AssertionSuccess();
}
