#pragma once
// The terminal during playback: raw mode (keys arrive one at a time, without echo) and the
// ways out that must give it back, including Ctrl-C and the other termination signals.

namespace vemoplay {

// Installs handlers for SIGINT, SIGTERM, SIGHUP and SIGQUIT that only note the signal, so that
// every way out goes through the program's own stop.
void terminal_catch_signals();
// Puts standard input into raw mode when it is a terminal. The terminal is restored at exit and
// by terminal_restore.
void terminal_begin();
void terminal_restore();
// The signal that asked the program to stop, or 0.
int terminal_stop_signal();
// Waits up to `timeout_ms` for one byte of input. Returns the byte, -1 when none came in time
// (or a signal arrived), -2 at the end of input.
int terminal_read_key(int timeout_ms);

} // namespace vemoplay
