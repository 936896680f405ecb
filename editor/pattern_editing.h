#pragma once
// Editing the pattern under the cursor from the keyboard: note, instrument and effect entry,
// deleting, inserting and removing rows, transposing, muting channels, and the cursor moves
// one row up or down with the view scrolling along.
#include <cstdint>

namespace vemo {

extern bool line_feed;  // effect and parameter digits move the cursor down
extern bool show_lines; // every fourth row drawn on dark grey

void pattern_down();
void pattern_up();

void get_note();
void get_ins1();
void get_ins2();
void get_effect();
void get_p1();
void get_p2();
void jamming();

void delete_entry();
void delete_entry_selective();

void Insert_channel();
void Insert_all_channels();
void Backspace_channel();
void Backspace_all_channels();

void transpose_channel_up(int c);
void transpose_channel_down(int c);
void transpose_pattern_up();
void transpose_pattern_down();
void transpose_up();
void transpose_down();

void Toggle_Channel(int c);
// Solo of the cursor's voice, and back (a listening aid; the song keeps its voices).
void toggle_solo();
// The same for voice v (0..8): a right click on its scope.
void toggle_solo_voice(int v);

// True when `c` is accepted as a note key character (see pattern_editing.cpp).
bool note_key_character(char c);

} // namespace vemo
