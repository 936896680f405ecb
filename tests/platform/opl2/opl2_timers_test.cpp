// Timers and status on machine time, and timer 1 driving CSM key-on inside the chip.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_bus.h"

#include <gtest/gtest.h>

#include <vector>

// A bus on the virtual clock: every port access costs one microsecond, as on the ISA bus.
struct TimedBus {
    Opl2Bus bus;
    int64_t now = 0;
    void write(uint8_t reg, uint8_t val) {
        opl2_bus_write(bus, 0, reg, now += 1000);
        opl2_bus_write(bus, 1, val, now += 1000);
    }
    uint8_t status() { return opl2_bus_read(bus, 0, now += 1000); }
};

// The usual AdLib detection: reset the timers, start timer 1 at FFh, wait, look at the flags.
static bool detect(TimedBus &b) {
    b.write(0x04, 0x60);
    b.write(0x04, 0x80);
    uint8_t s1 = b.status() & 0xE0;
    b.write(0x02, 0xFF);
    b.write(0x04, 0x21);
    for (int i = 0; i < 16 * 35; i++) b.status(); // the delay loop: 560 bus reads = 560 us
    uint8_t s2 = b.status() & 0xE0;
    b.write(0x04, 0x60);
    b.write(0x04, 0x80);
    return s1 == 0x00 && s2 == 0xC0;
}

TEST(Opl2Timers, DetectionSequenceFindsEmulatedChip) {
    TimedBus b;
    EXPECT_TRUE(detect(b));
    // Afterwards both timers are stopped and the flags are clear.
    EXPECT_EQ(b.status(), 0x06);
    b.now += 1000000000;
    EXPECT_EQ(b.status(), 0x06);
}

TEST(Opl2Timers, DetectionFailsWithoutChip) {
    TimedBus b;
    b.bus.backend = ChipBackend::none;
    EXPECT_FALSE(detect(b));
    EXPECT_EQ(b.status(), 0xFF);
}

TEST(Opl2Timers, DetectionFailsWhenTimeDoesNotPass) {
    // Without the delay the flag cannot have been set yet: the timer counts machine time.
    TimedBus b;
    b.write(0x04, 0x60);
    b.write(0x04, 0x80);
    b.write(0x02, 0xFF);
    b.write(0x04, 0x21);
    EXPECT_EQ(b.status() & 0xE0, 0x00);
}

// Expiry times: a timer started when k samples have gone by expires as sample k + P goes by.
TEST(Opl2Timers, ExpiryFallsOnTheExpectedSample) {
    struct Case {
        uint8_t reg, preset, start_bit, flag;
        int64_t started_after; // samples gone by at the start write
        int64_t period;        // samples until the first expiry
    } cases[] = {
        {0x02, 0xFF, 0x01, 0x40, 0, 4},        {0x02, 0x00, 0x01, 0x40, 7, 1024},
        {0x02, 0x80, 0x01, 0x40, 1000, 512},   {0x03, 0xFF, 0x02, 0x20, 0, 16},
        {0x03, 0xFF, 0x02, 0x20, 5, 16 - 5},   // prescaler already 5 steps in
        {0x03, 0xF0, 0x02, 0x20, 35, 256 - 3}, // 35 mod 16 = 3
        {0x03, 0x00, 0x02, 0x20, 32, 4096},
    };
    for (const Case &c : cases) {
        Opl2Timers tm;
        int64_t start = opl2_sample_time_ns(c.started_after);
        opl2_timers_write(tm, c.reg, c.preset, start);
        opl2_timers_write(tm, 0x04, c.start_bit, start);
        int64_t due = c.started_after + c.period;
        EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(due - 1)), 0x06)
            << "reg " << int(c.reg) << " preset " << int(c.preset) << " just before expiry";
        EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(due - 1) + 1), 0x86 | c.flag)
            << "reg " << int(c.reg) << " preset " << int(c.preset) << " at expiry";
    }
}

TEST(Opl2Timers, MaskHidesFlagAndIrq) {
    Opl2Timers tm;
    opl2_timers_write(tm, 0x02, 0xFF, 0);
    opl2_timers_write(tm, 0x04, 0x41, 0); // timer 1 masked
    int64_t later = opl2_sample_time_ns(100);
    EXPECT_EQ(opl2_timers_status(tm, later), 0x06);
    opl2_timers_write(tm, 0x04, 0x01, later); // unmask: the flag was set all along
    EXPECT_EQ(opl2_timers_status(tm, later), 0xC6);
}

TEST(Opl2Timers, IrqResetKeepsTimersRunning) {
    Opl2Timers tm;
    opl2_timers_write(tm, 0x02, 0xFF, 0);
    opl2_timers_write(tm, 0x04, 0x01, 0);
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(4) + 1), 0xC6);
    opl2_timers_write(tm, 0x04, 0x80, opl2_sample_time_ns(5));
    EXPECT_EQ(tm.ctrl, 0x81); // bit 7 is ORed in, the start bit stays stored
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(5)), 0x06);
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(8) + 1), 0xC6); // fired again at 8
}

TEST(Opl2Timers, PresetChangeAffectsOnlyTheNextReload) {
    Opl2Timers tm;
    opl2_timers_write(tm, 0x02, 0xFF, 0);
    opl2_timers_write(tm, 0x04, 0x01, 0); // expires at 4, reloads with the preset then
    opl2_timers_write(tm, 0x02, 0xFE, opl2_sample_time_ns(2));
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(4) + 1), 0xC6);
    opl2_timers_write(tm, 0x04, 0x61, opl2_sample_time_ns(5)); // clear the flags (and mask)
    opl2_timers_write(tm, 0x04, 0x01, opl2_sample_time_ns(5)); // unmask, keep running
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(11)), 0x06);
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(11) + 1), 0xC6); // 4 + 8
}

TEST(Opl2Timers, StopKeepsFlagAndRestartIsAFullPeriod) {
    Opl2Timers tm;
    opl2_timers_write(tm, 0x02, 0xFF, 0);
    opl2_timers_write(tm, 0x04, 0x01, 0);
    opl2_timers_write(tm, 0x04, 0x00, opl2_sample_time_ns(6)); // stopped after one expiry
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(100)), 0xC6);
    opl2_timers_write(tm, 0x04, 0x60, opl2_sample_time_ns(100));
    opl2_timers_write(tm, 0x04, 0x01, opl2_sample_time_ns(100));
    opl2_timers_write(tm, 0x04, 0x01, opl2_sample_time_ns(102)); // already running: no restart
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(103)), 0x06);
    EXPECT_EQ(opl2_timers_status(tm, opl2_sample_time_ns(103) + 1), 0xC6);
}

// CSM: timer 1 expiring keys every operator, in the sample after the expiry.
TEST(Opl2Csm, TimerExpiryKeysOperators) {
    static Opl2Chip chip;
    opl2_reset(chip);
    opl2_write(chip, 0x23, 0x01); // channel 0 carrier: MULT 1
    opl2_write(chip, 0x63, 0xF0); // instant attack
    opl2_write(chip, 0x83, 0xF0); // sustain level 15: stays in decay
    opl2_write(chip, 0xC0, 0x01); // additive, so the carrier alone is heard
    opl2_write(chip, 0xA0, 0x00);
    opl2_write(chip, 0xB0, 0x10); // block 4, key off
    opl2_write(chip, 0x08, 0x80); // CSM on
    opl2_write(chip, 0x02, 0xFF);
    opl2_write(chip, 0x04, 0x01); // timer 1: expires after 4 samples
    std::vector<int16_t> out(6);
    opl2_generate(chip, out.data(), out.size());
    for (int i = 0; i < 4; i++) EXPECT_EQ(out[i], 0) << "sample " << i;
    EXPECT_EQ(chip.op[1].state, opl2_decay); // keyed by CSM, attack already done
    EXPECT_NE(out[4], 0);
    // The CSM key bit lasts one evaluation: the next forced evaluation sees the key-off.
    opl2_write(chip, 0x04, 0x00); // stop the timer (this write is itself an evaluation)
    opl2_generate(chip, out.data(), 1);
    EXPECT_EQ(chip.op[1].state, opl2_release);
}
