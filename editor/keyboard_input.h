#pragma once
// The keyboard handler with its held-key table, the note keys by key position, and the key
// reader that waits one timer tick between looks.
#include <cstdint>

namespace vemo {

// key_condition_table and keyboard_shift, which this handler keeps, are in engine/song_model.h.
extern uint8_t first_int09; // 1: swallow the next keyboard event

void int_09h();
// The note of the last key event (its scan code), 0 when it is no note key.
uint16_t translate_char(char c);
char ReadKey2();
void cursor_off();
// The note-key table: value 1..33 of the key with this scan code, 0 for no note key.
uint8_t note_key_value(uint8_t scan);
// The note (1..96) of the note key with this scan code at the keyboard octave, 0 for no note
// key or past B-7: what the note entry points get from a note key.
uint8_t note_of_key(uint8_t scan);

} // namespace vemo
