#include "engine/timer.h"

#include "platform/machine.h"

void set_timer_divisor(uint16_t divisor) {
    bool was_on = interrupts_enabled();
    cli();
    port_out(0x43, 0x36); // channel 0, low then high byte, mode 3, binary
    port_out(0x40, static_cast<uint8_t>(divisor & 0xFF));
    port_out(0x40, static_cast<uint8_t>(divisor >> 8));
    if (was_on) sti();
}

namespace {
// A rate too slow for 16 bits (tempo below 46, fewer than 19 ticks per second, or 0, which
// only an old or damaged song file can ask for) gets the slowest rate the timer has,
// divisor 65536, written as 0.
uint16_t divisor_for(uint32_t clock, uint32_t rate) {
    if (rate == 0 || clock / rate > 0xFFFF) return 0;
    return static_cast<uint16_t>(clock / rate);
}
} // namespace

void Set_BPM(uint16_t b) { set_timer_divisor(divisor_for(2982950, b)); }

void Set_Clock_Ticks(uint16_t i) { set_timer_divisor(divisor_for(1193180, i)); }

void Reset_Clock_Ticks() { set_timer_divisor(0); }
