#pragma once
// Notes from the player's hands on the main screen: the entry of a note at the cursor, which
// the note keys and every other note source use, and what a note event does in the main loop
// and while a song plays (engine/note_input.h has the rest of the note input).
#include <cstdint>

#include "engine/note_input.h"

namespace vemo {

// Enters `note` with the current instrument into the cell of `voice` on the cursor's row and
// sounds it on that voice, as one step of the undo history ("note entry"), so the song is
// marked unsaved. A level (0..63) also gives the cell effect C with that level, unless the
// cell has an effect already. With `step` the cursor then moves on as after a note key, one
// row down. The note keys enter on the cursor's voice with no level and the step.
void enter_note(uint8_t note, int voice, int level, bool step);

// Ends the undo step of a chord being entered in edit mode while its keys are held: a key of
// the main loop comes between its notes, and the notes after go into a step of their own.
void end_chord_step();

// What a note-on does on the main screen, as the note key of its pitch: in edit mode the note
// is entered at the cursor (in whichever column of the cell the cursor is), in jam mode it
// sounds on the cursor's voice; on a voice switched off nothing happens. Returns the voice.
// The notes of a chord held in edit mode are one undo step, ended by its last release.
int main_screen_note(const NoteEvent &e);
// What a note-on does while a song plays: in jam mode it sounds on the cursor's voice; in
// edit mode nothing. Returns the voice.
int playing_note(const NoteEvent &e);

} // namespace vemo
