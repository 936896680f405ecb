// Timers and status register on machine time, and the conversion between machine time and
// chip samples.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_internal.h"

// Computed in 128 bits so that hours of machine time do not overflow.
int64_t opl2_samples_before(int64_t t_ns) {
    if (t_ns <= 0) return 0;
    using u128 = unsigned __int128;
    const u128 den = u128(opl2_clocks_per_sample) * 1000000000u;
    return int64_t((u128(t_ns) * opl2_clock_hz + den - 1) / den);
}

int64_t opl2_sample_time_ns(int64_t k) {
    if (k <= 0) return 0;
    using u128 = unsigned __int128;
    return int64_t(u128(k) * opl2_clocks_per_sample * 1000000000u / opl2_clock_hz);
}

void opl2_timers_reset(Opl2Timers &timers) {
    timers = Opl2Timers{};
}

static void update_irq(Opl2Timers &tm) {
    uint8_t mask = tm.ctrl & 0x78;
    tm.flags = uint8_t((tm.flags & 0x60) | ((tm.flags & 0x60 & ~mask) ? 0x80 : 0));
}

// Applies every expiry up to `now_ns`. Reloads use the preset value current at the time of
// the access, which is the value at the time of each expiry: a preset write is always preceded
// by an advance to its own time.
static void advance(Opl2Timers &tm, int64_t now_ns) {
    int64_t done = opl2_samples_before(now_ns);
    bool fired = false;
    if (tm.run1 && done >= tm.next1) {
        int64_t period = opl2_timer1_period(tm.t1);
        tm.next1 += ((done - tm.next1) / period + 1) * period;
        tm.flags |= 0x40;
        fired = true;
    }
    if (tm.run2 && done >= tm.next2) {
        int64_t period = opl2_timer2_period(tm.t2);
        tm.next2 += ((done - tm.next2) / period + 1) * period;
        tm.flags |= 0x20;
        fired = true;
    }
    if (fired) update_irq(tm);
}

void opl2_timers_write(Opl2Timers &tm, uint8_t reg, uint8_t val, int64_t now_ns) {
    advance(tm, now_ns);
    if (reg == 0x02) {
        tm.t1 = val;
    } else if (reg == 0x03) {
        tm.t2 = val;
    } else if (reg == 0x04) {
        if (val & 0x80) {
            tm.ctrl |= 0x80;
            tm.flags = 0;
            return;
        }
        tm.ctrl = val;
        if (val & 0x40) tm.flags &= ~0x40;
        if (val & 0x20) tm.flags &= ~0x20;
        update_irq(tm);
        int64_t done = opl2_samples_before(now_ns);
        if (!(val & 2))
            tm.run2 = false;
        else if (!tm.run2) {
            tm.run2 = true;
            // The x16 prescaler of timer 2 runs freely, so its first period is short by the
            // steps already counted into it.
            tm.next2 = done + opl2_timer2_period(tm.t2) - (done & 15);
        }
        if (!(val & 1))
            tm.run1 = false;
        else if (!tm.run1) {
            tm.run1 = true;
            tm.next1 = done + opl2_timer1_period(tm.t1);
        }
    }
}

uint8_t opl2_timers_status(Opl2Timers &tm, int64_t now_ns) {
    advance(tm, now_ns);
    return uint8_t((tm.flags & ~(tm.ctrl & 0x78)) | 0x06);
}
