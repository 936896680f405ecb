#pragma once
// Ctrl+Z and Ctrl+Y of the main screen, in edit and in jam mode: undo and redo of any step of
// the song's history, the cursor put where the change was, and the message row saying what
// was undone or redone until the next key (screen/message_row.h).

#include "files/song_history.h" // kUndoKey, kRedoKey

namespace vemo {

void undo_key();
void redo_key();

} // namespace vemo
