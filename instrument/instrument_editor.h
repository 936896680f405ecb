#pragma once
// The FM instrument editor (Alt-I); the caller redraws the main screen afterwards.
#include <cstdint>
#include <string>

#include "engine/song_model.h"

namespace vemo {

void define_instrument();

namespace instrument_editor {
extern uint8_t note;      // note number of the last note key
extern ins_type copy_ins; // F2 / F4 buffer
extern pattern buffer;    // work_pattern, kept while the editor runs

// The steps of define_instrument, callable one by one: opening, one key (the second code of
// an extended key with `extended` set; true when the key leaves the editor), closing.
void open_editor();
bool handle_key(char c, bool extended);
void close_editor();

// After every change: the working record rebuilt and loaded into the cursor channel's voice.
void New_definition();
// The audition, the instrument editor's note entry point (the note keys and note events from
// another source): `note` (1..96) sounds the working instrument on `voice`, loaded there
// afresh, at `level` (0..63, kNoLevel: its own levels), its arpeggio list stepped by the
// timer hook; the note's name is shown (blanks for no note, 0).
void audition_note(uint8_t note, int voice, int level);
// The record of Current_ins becomes the working record and is shown.
void new_instrument();
// The window, every field and the highlight drawn again.
void redraw();
// A message on the message line until the next key (at most 47 characters shown).
void message(const std::string &text);
// The audition of another record than the working one (a bank's entry): `note` sounds the
// record `r` on `voice`, loaded there afresh, as audition_note sounds the working instrument,
// with the list from the record's arpeggio start and speed. No note name is shown.
void audition_record(const uint8_t *r, uint8_t note, int voice, int level);
} // namespace instrument_editor

} // namespace vemo
