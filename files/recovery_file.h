#pragma once
// The recovery file: unsaved work written aside so that a crash, a signal or a hasty quit
// loses nothing. While the song has unsaved changes it is written every 60 seconds of machine
// time to $XDG_STATE_HOME/vemo/recovery.vm2 (~/.local/state/vemo/ when XDG_STATE_HOME is
// not set), with the song's save name in recovery.name beside it, the safe way every save
// goes. At start-up the program offers to bring it back. It never touches the user's files.
#include <cstdint>
#include <string>

namespace vemo {

// Finds the place of the recovery file from the environment; until this runs nothing is
// written (the program calls it at start-up; tests set XDG_STATE_HOME first).
void recovery_init();
// The recovery file's path ("" before recovery_init, or when there is no home at all).
const std::string &recovery_path();
// Writes the song as a save would write it now, and its save name. No allocation: an exit
// procedure may write it after a fatal error. False when it could not be written.
bool recovery_write();
// Removes the recovery file (after a save; when the song in memory needs no recovery).
void recovery_remove();

// The autosave: called where the editor waits for keys; every 60 seconds of machine time it
// writes the recovery file when the song changed since it was last written and is unsaved.
void autosave_poll();
constexpr int64_t kAutosaveNs = 60'000'000'000;

// For the exit procedure: when the program ends for a stop signal (SIGTERM, SIGHUP, SIGINT)
// or a fatal error and the song has unsaved changes, writes the recovery file.
void recovery_on_exit();

// At start-up: when a recovery file exists, asks on the message row
// "Recover unsaved song from YYYY-MM-DD HH:MM? (y/n)"; y makes it the song in memory (with
// unsaved changes, its save name restored), any other key removes the file.
void offer_recovery();

} // namespace vemo
