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
// The tracker as it is after the title page: an empty song on a reset chip, the editor's
// handlers on the timer, keyboard and Ctrl-Break vectors, the main screen drawn. The start-up
// calls it once and then puts `myexit` into the exit chain; a tool may call it again for a
// fresh tracker (the handlers are installed only the first time).
void tracker_start();
void myexit();
void Debugger();
void color(uint8_t n, uint8_t c);
void empty_ret();
// Queues on the message row what start-up found that only standard error has told (no audio
// device), for a start from the desktop, where there is no terminal.
void post_startup_notices();
// Waits Current_BPM div 20 timer ticks: the rate at which held tempo keys act. Note events
// are taken each tick meanwhile, as the main loop takes them.
void key_pause();

} // namespace vemo
