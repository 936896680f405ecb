// Interrupt vectors, delivery at poll points, the interrupts-off guard, the exit chain.
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/start/start.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {
// These globals are shared by the tests below, and machine_reset is not relied on to clear them:
// each test resets those it checks.
std::vector<uint8_t> g_seen;
int g_nested = 0;
int g_depth = 0;

// A keyboard handler that takes one byte per call and notes whether it was entered again before it
// returned.
void record_09() {
    ++g_depth;
    if (g_depth > 1) ++g_nested;
    g_seen.push_back(port_in(0x60));
    port_in(0x61); // a port access inside the handler is no poll point for another delivery
    // 20h written to port 20h is the end-of-interrupt command of the PC's interrupt controller.
    port_out(0x20, 0x20);
    --g_depth;
}

bool g_flag = false;
void raise_flag() {
    g_flag = true;
}
} // namespace

TEST(Interrupts, BiosHandlersAreInstalledAtStart) {
    machine_reset();
    EXPECT_EQ(get_intvec(0x09), &bios_int09);
    EXPECT_NE(get_intvec(0x08), nullptr);
    EXPECT_NE(get_intvec(0x1C), nullptr);
    EXPECT_NE(get_intvec(0x1B), nullptr);
}

TEST(Interrupts, KeyboardBytesReachTheHandlerOneByOneThroughPort60) {
    machine_reset();
    set_intvec(0x09, record_09);
    g_seen.clear();
    g_nested = 0;
    // A grey key has an E0 prefix on both its make and its break, so these two calls queue four
    // bytes: E0 48 E0 C8.
    keyboard_push_key(0x48, true, true);
    keyboard_push_key(0x48, true, false);
    // One port access is a single poll point, yet it delivers all the waiting bytes, one handler
    // call for each.
    port_in(0x61);
    // The Enter break from start-up comes first, then the queued bytes in order.
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x9C, 0xE0, 0x48, 0xE0, 0xC8}));
    EXPECT_EQ(g_nested, 0);
}

TEST(Interrupts, EnterBreakOnlyOnceAndNotForTheBiosHandler) {
    machine_reset();
    set_intvec(0x09, bios_int09);
    port_in(0x61);
    EXPECT_TRUE(keyboard_queue_empty());
    // Going back to the BIOS handler and installing the recorder again must not queue a second 9C.
    set_intvec(0x09, record_09);
    set_intvec(0x09, bios_int09);
    set_intvec(0x09, record_09);
    g_seen.clear();
    port_in(0x61);
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x9C}));
}

TEST(Interrupts, NothingIsDeliveredWhileInterruptsAreOff) {
    machine_reset();
    set_intvec(0x09, record_09);
    g_seen.clear();
    g_flag = false;
    set_intvec(0x1C, raise_flag);
    cli();
    EXPECT_FALSE(interrupts_enabled());
    for (int i = 0; i < 60000; ++i) port_in(0x61); // longer than one BIOS tick
    EXPECT_TRUE(g_seen.empty());
    EXPECT_FALSE(g_flag);
    // What came up during cli is held, not lost: the next poll point delivers both the tick and
    // the Enter break.
    sti();
    port_in(0x61);
    EXPECT_TRUE(g_flag);
    EXPECT_EQ(g_seen, (std::vector<uint8_t>{0x9C}));
}

TEST(Interrupts, HandlersRunWithInterruptsOff) {
    machine_reset();
    // Static, because a lambda used as a plain function pointer cannot capture a local.
    static bool was_on = true;
    set_intvec(0x1C, [] { was_on = interrupts_enabled(); });
    machine_wait_interrupt();
    EXPECT_FALSE(was_on);
    EXPECT_TRUE(interrupts_enabled());
}

namespace {
ExitProc g_previous = nullptr;
// Puts its predecessor back as the exit procedure, so that one runs next; exit_second installs
// nothing and the chain ends there.
void exit_first() {
    std::fprintf(stderr, "first;");
    set_exitproc(g_previous);
}
void exit_second() {
    std::fprintf(stderr, "second;");
}
} // namespace

TEST(ExitChain, EachProcedureRunsOnceAndMayChainToItsPredecessor) {
    // The block runs in a child process, so the halt ends only that child. The pattern is matched
    // against stderr, which is why the exit procedures print there.
    EXPECT_EXIT(
        {
            machine_reset();
            set_exitproc(exit_second);
            g_previous = get_exitproc();
            set_exitproc(exit_first);
            machine_halt(7);
        },
        ::testing::ExitedWithCode(7), "^first;second;$");
}

TEST(ExitChain, FatalSignalRecordsARunErrorAndRunsTheChain) {
    EXPECT_EXIT(
        {
            machine_reset();
            install_fatal_handlers();
            set_exitproc([] {
                // The error is recorded before the chain runs, so an exit procedure can report it;
                // the process then exits with the same number, 200 here.
                RunError &e = run_error();
                std::fprintf(stderr, "error %d set %d\n", e.code, e.set ? 1 : 0);
            });
            std::raise(SIGFPE);
        },
        ::testing::ExitedWithCode(200), "error 200 set 1");
}

namespace {
void throws() {
    throw std::runtime_error("escaped");
}
} // namespace

TEST(ExitChain, EscapingExceptionIsARunErrorToo) {
    EXPECT_EXIT(
        {
            machine_reset();
            install_fatal_handlers();
            set_exitproc([] { std::fprintf(stderr, "error %d", run_error().code); });
            try {
                // The exception is caught so that terminate runs while it is still being handled.
                throws();
            } catch (...) {
                std::terminate(); // what an exception escaping main comes to
            }
        },
        ::testing::ExitedWithCode(217), "error 217");
}

// Takes the same route as SIGFPE but with its own number, 216, both in the run error and as the
// exit code.
TEST(ExitChain, SegmentationFaultGoesThroughTheChain) {
    EXPECT_EXIT(
        {
            machine_reset();
            install_fatal_handlers();
            set_exitproc([] { std::fprintf(stderr, "error %d", run_error().code); });
            std::raise(SIGSEGV);
        },
        ::testing::ExitedWithCode(216), "error 216");
}

TEST(Interrupts, MaskedTimerLineHoldsOneTickUntilUnmasked) {
    machine_reset();
    // Bit 0 of the mask at port 21h is the timer line; a set bit holds it back.
    port_out(0x21, 0x01);
    uint64_t before = machine_tick_count();
    for (int i = 0; i < 3; ++i) machine_wait_interrupt(); // time still moves on
    EXPECT_EQ(machine_tick_count(), before);
    // Three waits of about 54.9 ms are 165 ms, well past 110 ms.
    EXPECT_GT(machine_time_ns(), 110000000);
    port_out(0x21, 0x00);
    port_in(0x61); // the next poll point
    // Three ticks fell due under the mask, but the line remembers only one request, so the count
    // rises by 1 and not by 3.
    EXPECT_EQ(machine_tick_count(), before + 1);
}
