// Machine time on the virtual clock and timer channel 0.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/start/start.h"
#include "platform/vga.h"

#include <gtest/gtest.h>

namespace {
int g_user_ticks = 0;
void count_user_tick() {
    ++g_user_ticks;
}

void program_divisor(uint16_t d) {
    port_out(0x43, 0x36);
    port_out(0x40, static_cast<uint8_t>(d));
    port_out(0x40, static_cast<uint8_t>(d >> 8));
}

// The machine time at which tick n (1-based) after programming at `t0` is due.
int64_t expected_due(int64_t t0, int64_t n, int64_t divisor) {
    return t0 + static_cast<int64_t>(static_cast<__int128>(n) * divisor * 1000000000 / 1193180);
}
} // namespace

TEST(Clock, EveryPortAccessIsOneMicrosecond) {
    machine_reset();
    EXPECT_TRUE(machine_virtual_clock());
    EXPECT_EQ(machine_time_ns(), 0);
    port_in(0x388);
    port_out(0x3D4, 9);
    for (int i = 0; i < 35; ++i) port_in(0x389);
    EXPECT_EQ(machine_time_ns(), 37000);
}

TEST(Timer, DivisorFromPortsAndZeroMeans65536) {
    machine_reset();
    EXPECT_EQ(pit_divisor(), 0u); // the BIOS rate at start
    program_divisor(23863);
    EXPECT_EQ(pit_divisor(), 23863u);
    program_divisor(0);
    EXPECT_EQ(pit_divisor(), 0u);
    int64_t t0 = machine_time_ns();
    EXPECT_EQ(pit_next_due_ns(), expected_due(t0, 1, 65536));
}

TEST(Timer, TicksFallOnExactMultiplesWithoutDrift) {
    machine_reset();
    set_intvec(0x1C, count_user_tick);
    g_user_ticks = 0;
    program_divisor(23863); // tempo 125: 50 ticks per second
    int64_t t0 = machine_time_ns();
    uint64_t start = machine_tick_count();
    for (int n = 1; n <= 5000; ++n) {
        EXPECT_EQ(pit_next_due_ns(), expected_due(t0, n, 23863)) << "tick " << n;
        machine_wait_interrupt();
        ASSERT_EQ(machine_tick_count(), start + n);
        // The tick is delivered at its due time; the handler's port access adds bus time.
        EXPECT_GE(machine_time_ns(), expected_due(t0, n, 23863));
    }
    EXPECT_EQ(g_user_ticks, 5000);
    // 5000 periods of 23863 input clocks are 100.0003 s: a rounded period would be off by ms.
    EXPECT_EQ(pit_next_due_ns() - t0, expected_due(0, 5001, 23863));
}

TEST(Timer, ReprogrammingRestartsThePeriodFromTheHighByte) {
    machine_reset();
    for (int i = 0; i < 500; ++i) port_in(0x61);
    program_divisor(11932);
    int64_t t0 = machine_time_ns();
    EXPECT_EQ(pit_next_due_ns(), expected_due(t0, 1, 11932));
}

TEST(Timer, TicksDueWhileInterruptsAreOffMergeIntoOne) {
    machine_reset();
    program_divisor(1193); // about 1 ms
    uint64_t before = machine_tick_count();
    cli();
    for (int i = 0; i < 5500; ++i) port_in(0x61); // 5.5 ms of bus time
    EXPECT_EQ(machine_tick_count(), before);
    sti();
    machine_poll();
    EXPECT_EQ(machine_tick_count(), before + 1);
    // The next tick keeps the phase of the programmed period.
    int64_t due = pit_next_due_ns();
    EXPECT_GT(due, machine_time_ns());
    EXPECT_LE(due - machine_time_ns(), 1000000);
}

TEST(Timer, BiosTickCountsInDataAreaAndCallsUserVector) {
    machine_reset();
    g_user_ticks = 0;
    set_intvec(0x1C, count_user_tick);
    for (int i = 0; i < 3; ++i) machine_wait_interrupt();
    EXPECT_EQ(g_user_ticks, 3);
    EXPECT_EQ(bios_data_area()[0x6C], 3);
}
