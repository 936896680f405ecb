#pragma once
// Ctrl+Z and Ctrl+Y of the main screen, in edit and in jam mode: undo and redo of any step of
// the song's history, the cursor put where the change was, and the message row saying what
// was undone or redone until the next key.

#include "files/song_history.h" // kUndoKey, kRedoKey

namespace vemo {

void undo_key();
void redo_key();
// Called at every key of the main loop: the message of an undo or a redo goes.
void end_undo_message();
// Another note on the message row that stays until the next key, as that message does (MIDI
// velocity turned on or off, the MIDI input's notices).
void show_note_until_key(const char *text);

} // namespace vemo
