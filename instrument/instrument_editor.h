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
// The record of Current_ins becomes the working record and is shown.
void new_instrument();
// The window, every field and the highlight drawn again.
void redraw();
// A message on the message line until the next key (at most 47 characters shown).
void message(const std::string &text);
// The audition note `n` on the cursor's voice, as the note keys play it: the voice as loaded,
// the arpeggio list from `start` at `speed`, the note analyzer kicked by the instrument's
// levels.
void play_audition(uint8_t n, uint8_t start, uint8_t speed);
} // namespace instrument_editor

} // namespace vemo
