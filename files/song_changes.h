#pragma once
// Whether the song in memory differs from the one last loaded, saved, imported or cleared.
//
// The song has a revision, a number that changes with every change of the song; a save, a
// load, a module import and clearing the whole song record the revision the file (or the
// empty song) holds. The song has unsaved changes while the two differ. A step back to an
// earlier state (undo) can give the song that state's revision again, so returning to the
// saved state clears the mark.
//
// What counts as a change of the song is what a save writes, less the voice switches:
//   - the cells of every pattern (the work copy stands for the current pattern), except
//     empty patterns at the end, which a save drops;
//   - the 31 instruments and their names (while the instrument editor runs, its working
//     record stands for the current instrument), both arpeggio tables;
//   - the order list, the song length, the restart position and the tempo.
// Not a change: voice on/off, the keyboard octave, the cursor, the view, the current
// instrument, the block marks, the line-feed and row-mark switches, the speed.
#include <cstdint>

namespace vemo {

uint64_t song_revision();
uint64_t song_saved_revision();
bool song_unsaved();

// Looks at the song: when it differs from the state of the current revision, it gets a new
// revision. Cheap enough to run after every key.
void song_changes_check();
// Whether the song as it is now has unsaved changes, without recording anything; it allocates
// nothing, so an exit procedure may ask after a fatal error.
bool song_unsaved_now();
// The song as it is now is the one on disk (after a save, a load, an import, a clear all).
void song_changes_saved();
// The song as it is now has changes that no file holds (a song recovered after a crash).
void song_changes_unsaved();
// The song as it is now is the state of revision `r` (a step of undo or redo).
void song_changes_set_revision(uint64_t r);
// The song has just changed (an action of the user was recorded as a step of the undo
// history): a new revision, without looking at the song; the next check takes its fingerprint.
void song_changes_step();
// The song as it is now stays the current revision: a change that is not the user's (the
// tempo effects of the song while it plays).
void song_changes_accept();

// The window title: "vemo - NAME" with " *" while there are unsaved changes. Set by the
// functions above; call it after `savename` changed.
void show_song_title();

} // namespace vemo
