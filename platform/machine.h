#pragma once
// The PC underneath the program: machine time, I/O ports, interrupts and the exit chain.
//
// There are no interrupt threads. Pending interrupts (keyboard events, timer ticks) are
// delivered on the program's own thread at poll points: every port access, every console key
// query and every wait. The bus is the clock: each port access costs one microsecond of
// machine time. Live, machine time follows the wall clock (the program sleeps when it runs
// ahead); on the virtual clock (tests, headless, offline rendering) it only moves through bus
// accesses and waits, so every run is deterministic.
#include <cstdint>

// --- machine time -------------------------------------------------------------------------
// Nanoseconds of machine time since the machine started.
int64_t machine_time_ns();
// Virtual clock on/off; chosen once, before anything else runs.
void machine_use_virtual_clock(bool on);
bool machine_virtual_clock();

// --- I/O ports ----------------------------------------------------------------------------
// Ports provided: 20h (interrupt controller, EOI), 40h/43h (timer channel 0), 60h (keyboard
// data of the event being delivered), 388h/389h (OPL2), 3C0h (attribute controller), 3C2h/3CCh
// (misc output), 3C4h/3C5h (sequencer), 3C8h/3C9h (DAC write), 3D4h/3D5h (CRT controller),
// 3DAh (input status 1). Unknown ports read FFh and ignore writes.
uint8_t port_in(uint16_t port);
void port_out(uint16_t port, uint8_t value);

// --- interrupts ---------------------------------------------------------------------------
// cli/sti: while interrupts are off, nothing is delivered at poll points; events stay pending.
void cli();
void sti();
bool interrupts_enabled();

using InterruptHandler = void (*)();
// Vectors used: 08h (timer IRQ 0; the BIOS handler there calls 1Ch), 09h (keyboard IRQ 1;
// the BIOS handler there fills the key buffer), 1Bh (Ctrl-Break), 1Ch (user timer tick).
InterruptHandler get_intvec(int vector);
void set_intvec(int vector, InterruptHandler handler);
// Calls the handler that is on `vector` now (a handler chaining to its predecessor uses this
// with a saved pointer instead: just call the saved pointer).
void call_intvec(int vector);

// Delivers whatever is due now (if interrupts are on). Cheap when nothing is pending.
void machine_poll();
// A task of the program's run at every input poll point (a key query with nothing waiting, a
// wait), in every loop that waits for a key, after the MIDI that arrived became events (a
// task may take them: the wait then goes on); nullptr for none. It must not wait for keys
// itself.
void machine_set_idle_task(void (*task)());
// "hlt": waits until at least one interrupt has been delivered (a timer tick, a keyboard event,
// or, headless, the next script step), then returns. Live it sleeps; on the virtual clock it
// moves machine time forward to the next event.
void machine_wait_interrupt();
// A poll point of a program that is busy rather than waiting (fast forward runs its ticks
// without waiting for the timer): delivers what is due and lets a headless script go on (its
// next line, or the end of a `wait` whose time has passed) without moving machine time.
void machine_busy_poll();
// Timer interrupts delivered since start (IRQ 0 count).
uint64_t machine_tick_count();
// Current divisor of timer channel 0 as programmed through ports 43h/40h (0 means 65536).
uint32_t pit_divisor();

// --- exit chain and run-time errors -------------------------------------------------------
using ExitProc = void (*)();
ExitProc get_exitproc();
void set_exitproc(ExitProc proc);
// Ends the program: runs the exit procedure chain (each procedure may install the previous one
// again, as an exit procedure of a DOS program does), closes the platform, exits with `code`.
[[noreturn]] void machine_halt(int code);
// The recorded fatal error (ErrorAddr): set by the fatal-error paths (escaping exception,
// SIGSEGV, SIGABRT, SIGFPE) before the exit chain runs. Segment/offset are what is reported.
struct RunError {
    bool set = false;
    int code = 0;
    uint16_t segment = 0;
    uint16_t offset = 0;
};
RunError &run_error();
// The signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) the program is ending for, or 0: an exit procedure
// tells an asked-for stop from an ordinary end with it.
int machine_stop_signal();
// Records a fatal run-time error and halts through the exit chain (exit code = error code).
[[noreturn]] void machine_run_error(int code);
