// The tick rate: timer channel 0 of the PC programmed for a tempo or a number of ticks per
// second. Kept apart from the rest of playback so the engine needs nothing of the editor.
#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "platform/machine.h"

namespace vemo {

namespace {
// Command 36h: channel 0, low byte then high byte, mode 3, binary; a divisor of 0 is 65536.
void program_timer(uint16_t divisor) {
    if (engine_divert.program_timer != nullptr) {
        engine_divert.program_timer(divisor);
        return;
    }
    bool was_on = interrupts_enabled();
    cli();
    port_out(0x43, 0x36);
    port_out(0x40, static_cast<uint8_t>(divisor & 0xFF));
    port_out(0x40, static_cast<uint8_t>(divisor >> 8));
    if (was_on) sti();
}

// A rate too slow for a 16-bit divisor (tempo below 46, fewer than 19 ticks per second; only
// an old or damaged song file asks for one) gets the slowest rate the timer has, divisor
// 65536, written as 0, instead of a divisor cut to 16 bits that would race.
uint16_t divisor_for(uint32_t clock, uint32_t rate) {
    uint32_t d = clock / rate;
    return d > 0xFFFF ? 0 : static_cast<uint16_t>(d);
}
} // namespace

void Set_BPM(uint16_t b) {
    if (b == 0) return; // no tempo of 0 exists; keep the timer as it is
    program_timer(divisor_for(2982950u, b));
}

void Set_Clock_Ticks(uint16_t i) {
    if (i == 0) return;
    program_timer(divisor_for(1193180u, i));
}

void Reset_Clock_Ticks() {
    program_timer(0);
}

} // namespace vemo
