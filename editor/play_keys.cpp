// Playback from the main key table. Not written yet: the keys leave the song as it is.
#include "editor/play_keys.h"

void key_play_pattern() {}
void key_play_song_here() {}
void key_play_song() {}
