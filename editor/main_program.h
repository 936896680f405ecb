#pragma once
// The tracker's spine: start-up, the main loop, the quit prompt and the exit procedure.
#include <cstdint>
#include <string>

#include "platform/machine.h"

namespace vemo {

extern bool override; // "-o"/"-O": start without a detected chip
extern bool edit;     // edit mode (true) or jam mode
extern bool debug;    // the debug display (32 rows)
extern char ch;       // the last key code read by the main loop
extern uint16_t pos;  // highlighted header menu item 0..13

// The handlers found on the vectors at start, restored by myexit.
extern InterruptHandler old08; // vector 1Ch (user timer tick)
extern InterruptHandler old09; // vector 09h (keyboard)
extern InterruptHandler old1b; // vector 1Bh (Ctrl-Break)

int vemo_main(int argc, char **argv);
void myexit();
void Debugger();
void color(uint8_t n, uint8_t c);
void empty_ret();
// Queues on the message row what start-up found that only standard error has told (no audio
// device), for a start from the desktop, where there is no terminal.
void post_startup_notices();
// Waits Current_BPM div 20 timer ticks: the rate at which held tempo keys act.
void key_pause();

} // namespace vemo
