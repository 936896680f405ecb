// The chip at ports 388h/389h: the detection sequence, the none backend, the write trace.
#include "platform/machine.h"
#include "platform/machine/chip_port.h"
#include "platform/machine/machine_internal.h"
#include "platform/platform.h"
#include "platform/start/start.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace {
// The reads let the chip settle and also pass time: a whole write is 1 + 6 + 1 + 35 = 43 port
// accesses, which the stamp test below counts on.
void write_reg(uint8_t r, uint8_t v) {
    port_out(0x388, r);
    for (int i = 0; i < 6; ++i) port_in(0x388);
    port_out(0x389, v);
    for (int i = 0; i < 35; ++i) port_in(0x388);
}

// The usual detection: timers reset, timer 1 started with count FFh, status checked.
bool detect() {
    write_reg(0x04, 0x60);
    write_reg(0x04, 0x80);
    uint8_t first = port_in(0x388) & 0xE0;
    write_reg(0x02, 0xFF);
    // 21h starts timer 1 and masks timer 2. Count FFh overflows after one step of about 80 µs,
    // well within the 200 reads that follow, and the status then shows C0h, the interrupt flag and
    // the timer 1 flag.
    write_reg(0x04, 0x21);
    for (int i = 0; i < 200; ++i) port_in(0x388);
    uint8_t second = port_in(0x388) & 0xE0;
    write_reg(0x04, 0x60);
    write_reg(0x04, 0x80);
    return first == 0x00 && second == 0xC0;
}

std::vector<std::pair<uint8_t, uint8_t>> g_writes;
std::vector<int64_t> g_stamps;
void sink(void *, int64_t t, uint8_t r, uint8_t v) {
    g_writes.emplace_back(r, v);
    g_stamps.push_back(t);
}
} // namespace

TEST(ChipPort, DetectionSucceedsOnTheEmulatedChip) {
    machine_reset();
    EXPECT_FALSE(chip_is_none());
    EXPECT_TRUE(detect());
}

TEST(ChipPort, TimerOneOverflowsAfterEightyMicrosecondsPerCount) {
    machine_reset();
    write_reg(0x04, 0x80);
    write_reg(0x02, 0xFE); // two counts: about 161 µs
    // The start is written without write_reg, whose 35 settling reads would use up part of the
    // time measured.
    port_out(0x388, 0x04);
    port_out(0x389, 0x01);
    for (int i = 0; i < 150; ++i) port_in(0x61);
    EXPECT_EQ(port_in(0x388) & 0xE0, 0x00);
    // Port 61h passes about 1 µs a read without touching the chip. The status was clear after 150
    // reads; with that status read and these 20 about 171 µs have gone by, past the 161.
    for (int i = 0; i < 20; ++i) port_in(0x61);
    EXPECT_EQ(port_in(0x388) & 0xE0, 0xC0);
}

TEST(ChipPort, NoneBackendAnswersNothing) {
    PlatformOptions o;
    o.chip_none = true;
    chip_reset(true);
    EXPECT_TRUE(chip_is_none());
    EXPECT_EQ(port_in(0x388), 0xFF);
    EXPECT_FALSE(detect());
    // Later tests need the emulated chip back.
    chip_reset(false);
}

TEST(ChipPort, WritesReachTheSinkStampedWithBusTime) {
    // The reset also starts the clock again, so the first stamp can be checked as an absolute
    // time.
    machine_reset();
    g_writes.clear();
    g_stamps.clear();
    chip_set_write_sink(sink, nullptr);
    write_reg(0x20, 0x01);
    write_reg(0xB0, 0x32);
    chip_set_write_sink(nullptr, nullptr);
    ASSERT_EQ(g_writes.size(), 2u);
    EXPECT_EQ(g_writes[1], (std::pair<uint8_t, uint8_t>{0xB0, 0x32}));
    EXPECT_EQ(g_stamps[0], 8000);                // address, six reads, data
    EXPECT_EQ(g_stamps[1] - g_stamps[0], 43000); // one whole write with its settling reads
}

TEST(ChipPort, TraceCountsTicksSinceItBegan) {
    machine_reset();
    std::string path = ::testing::TempDir() + "chip_trace.txt";
    machine_wait_interrupt(); // a tick before the trace: not counted
    ASSERT_TRUE(chip_trace_begin(path));
    write_reg(0xA0, 0x41);
    machine_wait_interrupt();
    write_reg(0xb0, 0x2A);
    machine_wait_interrupt();
    machine_wait_interrupt();
    write_reg(0x40, 0x3F);
    // The trace is ended before the file is read, so that its lines are complete. The first number
    // of a line is the ticks since the beginning: one wait before B0h, two more before 40h, hence
    // 0, 1 and 3.
    chip_trace_end();
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "0 A0 41\n1 B0 2A\n3 40 3F\n");
    std::remove(path.c_str());
}

// A trace that cannot be written says so when it ends (onto /dev/full, written in place).
TEST(ChipPort, TraceWriteErrorsAreReported) {
    machine_reset();
    ASSERT_TRUE(chip_trace_begin("/dev/full"));
    write_reg(0xA0, 0x41);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(chip_trace_end());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "trace: cannot write /dev/full: No space left on device\n");
}
