#pragma once
// The three play keys of the main key table. The table has already highlighted the "[@P]lay
// Song" or "Play Pa[@T]tern" menu item when it calls them.

namespace vemo {

void key_play_pattern();   // Alt-T: loop the current pattern until a stop key
void key_play_song_here(); // Alt-P: play the song from the current order position
// Shift-F9: as Alt-P, the first pattern from the cursor row.
void key_play_song_from_cursor();
void key_play_song(); // Ctrl-P: play the song from its beginning
// When the playback now running has stopped, the song plays again from its beginning, as
// after Ctrl-P (a MIDI Start while playing).
void play_from_start_after_stop();

} // namespace vemo
