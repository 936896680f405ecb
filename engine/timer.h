#pragma once
// Timer channel 0 of the PC: the tick rate of the engine.
#include <cstdint>

void Set_BPM(uint16_t b);            // divisor 2982950 div b: b * 0.4 ticks per second
void Set_Clock_Ticks(uint16_t i);    // divisor 1193180 div i: i ticks per second
void Reset_Clock_Ticks();            // divisor 0 (65536): the BIOS rate of 18.2 per second
// Programs timer channel 0 with command 36h and the divisor, interrupts held off.
void set_timer_divisor(uint16_t divisor);
