// Interrupt vectors and their delivery. Interrupts reach the program only at poll points (port
// accesses, key queries, waits), on its own thread: a due timer tick first (IRQ 0 has the
// higher priority), then the queued keyboard bytes, one handler call per byte. While a handler
// runs, nothing else is delivered, as the interrupt flag is clear inside it.
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/midi/midi_internal.h"
#include "platform/vga.h"

#include <cstdio>

namespace {
InterruptHandler g_vectors[256];
bool g_interrupts_on = true;
bool g_delivering = false;
uint64_t g_ticks = 0;
bool g_enter_break_sent = false;
bool g_irq0_pending = false;
int64_t g_last_key_ns = 0; // machine time of the last keyboard byte delivered
// On the virtual clock with no script, a program waiting this long for a key waits for one
// that never comes (a test that forgot to queue it): end it instead of running forever.
constexpr int64_t kKeyWaitLimitNs = 24LL * 3600 * 1000000000;
InputHook g_input_hook = nullptr;
void (*g_idle_task)() = nullptr; // the program's task at every input poll point
bool g_in_idle_task = false;
BusyHook g_busy_hook = nullptr;
bool g_key_unfinished = false;
EventPump g_pump = nullptr;
EventWait g_wait = nullptr;
int64_t g_last_pump_ns = 0;
constexpr int64_t kPumpIntervalNs = 1000000;

void call_with_interrupts_off(int vector) {
    g_interrupts_on = false;
    call_intvec(vector);
    g_interrupts_on = true; // the return from the interrupt restores the flag
}

// MIDI bytes that arrived become events for the program (true when new ones came).
bool midi_arrived() {
    return midi_input_poll(machine_time_ns());
}

void pump_events_if_due() {
    if (!g_pump) return;
    int64_t now = machine_time_ns();
    if (now - g_last_pump_ns < kPumpIntervalNs && now >= g_last_pump_ns) return;
    g_last_pump_ns = now;
    g_pump();
}
} // namespace

void bios_dummy_iret() {}

void bios_int08() {
    uint8_t *bda = bios_data_area();
    uint32_t count = bda[0x6C] | (bda[0x6D] << 8) | (bda[0x6E] << 16) | (uint32_t(bda[0x6F]) << 24);
    if (++count >= 0x1800B0) {
        count = 0;
        bda[0x70] = 1;
    }
    for (int i = 0; i < 4; ++i) bda[0x6C + i] = static_cast<uint8_t>(count >> (8 * i));
    call_intvec(0x1C);
    port_out(0x20, 0x20);
}

void interrupts_reset() {
    for (auto &v : g_vectors) v = bios_dummy_iret;
    g_vectors[0x08] = bios_int08;
    g_vectors[0x09] = bios_int09;
    g_idle_task = nullptr;
    g_interrupts_on = true;
    g_delivering = false;
    g_ticks = 0;
    g_enter_break_sent = false;
    g_irq0_pending = false;
    g_last_key_ns = 0;
    g_last_pump_ns = 0;
    g_key_unfinished = false;
}

void machine_set_input_hook(InputHook hook) {
    g_input_hook = hook;
}

void machine_set_busy_hook(BusyHook hook) {
    g_busy_hook = hook;
}

void machine_set_key_unfinished(bool unfinished) {
    g_key_unfinished = unfinished;
}

void machine_set_event_hooks(EventPump pump, EventWait wait) {
    g_pump = pump;
    g_wait = wait;
}

void cli() {
    g_interrupts_on = false;
}
void sti() {
    g_interrupts_on = true;
}
bool interrupts_enabled() {
    return g_interrupts_on;
}

InterruptHandler get_intvec(int vector) {
    return g_vectors[vector & 0xFF];
}

void set_intvec(int vector, InterruptHandler handler) {
    g_vectors[vector & 0xFF] = handler;
    // The Enter that started the program is still going up when the program takes over the
    // keyboard: its break code arrives right after the new handler is in place.
    if ((vector & 0xFF) == 0x09 && handler != bios_int09 && handler != nullptr &&
        !g_enter_break_sent) {
        g_enter_break_sent = true;
        keyboard_push_scancode(0x9C);
    }
}

void call_intvec(int vector) {
    InterruptHandler h = g_vectors[vector & 0xFF];
    if (h) h();
}

uint64_t machine_tick_count() {
    return g_ticks;
}

bool machine_deliver() {
    if (!g_interrupts_on || g_delivering) return false;
    machine_check_stop();
    bool delivered = false;
    g_delivering = true;
    // A tick that comes while the timer's line is masked waits in the controller.
    uint8_t mask = pic_mask();
    if (pit_take_due(machine_time_ns())) g_irq0_pending = true;
    if (!(mask & 0x01) && g_irq0_pending) {
        g_irq0_pending = false;
        call_with_interrupts_off(0x08);
        ++g_ticks;
        delivered = true;
    }
    while (g_interrupts_on && !(mask & 0x02) && keyboard_latch_next()) {
        call_with_interrupts_off(0x09);
        g_last_key_ns = machine_time_ns();
        delivered = true;
    }
    g_delivering = false;
    return delivered;
}

void machine_poll() {
    pump_events_if_due();
    machine_deliver();
}

namespace {
// Waits for the next interrupt: a pending one, else the next tick (or, live, a window event or
// MIDI arriving, which the program takes as it takes a key).
void wait_for_interrupt() {
    for (;;) {
        // A wait that just ended has looked at the window's events itself: a timer tick that
        // woke it needs no second look.
        pump_events_if_due();
        if (machine_deliver() || midi_arrived()) return;
        int64_t due = pit_next_due_ns();
        if (machine_virtual_clock()) {
            clock_advance_to(due);
            machine_deliver();
            return;
        }
        if (g_wait) {
            int64_t lag = clock_wall_lag(due);
            if (lag > 0) g_wait(static_cast<int>((lag + 999999) / 1000000));
            clock_follow_wall();
            if (lag > 0) g_last_pump_ns = machine_time_ns();
        } else {
            clock_advance_to(due);
        }
        // A window event that was no key (or the cursor's blink) woke us: wait on, unless
        // nothing can ever arrive.
        if (machine_deliver() || midi_arrived() || !g_interrupts_on) return;
    }
}

// A headless script moves on only once the program has taken every key and MIDI event it was
// given, so a line always sees the effect of the lines before it (a program waiting for a timer
// tick with a key in the buffer just gets its tick). An extended key whose second code the
// program has yet to read is still waiting: a dialog that waits a tick between the two codes
// acts on the key only then.
bool keys_taken() {
    return keyboard_queue_empty() && !bios_key_waiting() && !g_key_unfinished &&
           !midi_events_waiting();
}
} // namespace

void machine_set_idle_task(void (*task)()) {
    g_idle_task = task;
}

void machine_input_idle() {
    // MIDI that arrived becomes events first, so that the idle task sees them (the tracker's
    // takes them here unless the waiting loop takes them itself).
    const bool midi = midi_arrived();
    if (g_idle_task != nullptr && !g_in_idle_task) {
        g_in_idle_task = true;
        g_idle_task();
        g_in_idle_task = false;
    }
    // The events left for the loop end the wait, as a key does.
    if (midi && midi_events_waiting()) return;
    if (keys_taken() && g_input_hook && g_input_hook()) {
        machine_deliver();
        midi_arrived();
        return;
    }
    if (!g_input_hook && machine_virtual_clock() &&
        machine_time_ns() - g_last_key_ns > kKeyWaitLimitNs) {
        std::fprintf(stderr, "machine: 24 hours of machine time without a key; nothing will "
                             "type one, so the program ends\n");
        machine_halt(3);
    }
    wait_for_interrupt();
}

void machine_wait_interrupt() {
    machine_input_idle();
}

void machine_busy_poll() {
    machine_poll();
    if (!keys_taken() || !g_busy_hook) return;
    g_busy_hook();
    machine_deliver();
}
