#pragma once
// The recovery file: unsaved work written aside so that a crash, a signal or a hasty quit
// loses nothing. Each running tracker has its own, named by its process:
// $XDG_STATE_HOME/vemo/recovery-PID.vmr (~/.local/state/vemo/ when XDG_STATE_HOME is not
// set), in the layout of files/recovery_layout.h (every song the editor can hold, its save name
// and its folder); from its first write on the tracker holds a lock on recovery-PID.lock
// beside it while it runs. While the song has unsaved changes the file is written every 60
// seconds of machine time, wherever the program waits for a key (the main loop and every
// dialog), the safe way every save goes. At start-up the program offers back the files whose
// program is gone, newest first, and leaves those of the trackers still running alone. It never
// touches the user's files.
#include <cstdint>
#include <string>

namespace vemo {

// Finds the state folder from the environment; until this runs nothing is written (the program
// calls it at start-up; tests set XDG_STATE_HOME first).
void recovery_init();
// This instance's recovery file ("" before recovery_init, or when there is no home at all), and
// the folder it lives in.
const std::string &recovery_path();
const std::string &recovery_folder();
// Writes the song as it is now, its save name and its folder. No allocation: an exit procedure
// may write it after a fatal error. False (errno says why) when it could not be written.
bool recovery_write();
// Removes this instance's recovery file (after a save; when the song needs no recovery).
void recovery_remove();

// The autosave: called wherever the program waits for a key; every 60 seconds of machine time
// it writes the recovery file when the song changed since it was last written and is unsaved.
// When that fails, it says so once on standard error and as a notice on the message row (again
// only after a write succeeded, and a text only once a run).
void autosave_poll();
constexpr int64_t kAutosaveNs = 60'000'000'000;

// For the exit procedure: when the program ends for a stop signal (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT) or a fatal error and the song has unsaved changes, writes the recovery file; an
// ordinary end with nothing unsaved removes it. The lock is given back either way.
void recovery_on_exit();

// At start-up: for each recovery file whose program is gone (newest first) asks on the message
// row "Recover unsaved song NAME from YYYY-MM-DD HH:MM? (y/n)". y makes it the song in memory
// (with unsaved changes, its save name and folder restored; it becomes this instance's own
// recovery file) and ends the offer, the rest kept for the next start; any other key removes
// that file and goes on to the next.
void offer_recovery();

} // namespace vemo
