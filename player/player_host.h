#pragma once
// The machine under the player's engine: I/O ports (388h/389h the chip, 40h/43h the timer,
// 20h the interrupt controller), the timer interrupt vector and the interrupt flag. The sound
// output provides them (player_output.cpp): there the timer's ticks are counted in chip samples.
#include <cstdint>

namespace vemoplay {

void host_port_out(uint16_t port, uint8_t value);
uint8_t host_port_in(uint16_t port);

using TimerHandler = void (*)();
TimerHandler host_get_timer_vector();
void host_set_timer_vector(TimerHandler handler);

// Interrupts off and on: while off, no timer tick runs. Nested pairs are allowed.
void host_cli();
void host_sti();

} // namespace vemoplay
