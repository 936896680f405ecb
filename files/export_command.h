#pragma once
// Exporting the song from the main key table (Alt-X, a key of our own): a prompt on the
// message row offers the song's name with ".wav"; the name's extension chooses WAV, FLAC or VGM
// (files/song_export.h). Then it asks for the passes through the order list ("Passes (1-16)
// [1]: ") and, for WAV and FLAC, the fade-out ("Fade-out in seconds (0-30) [0]: "): Enter alone
// takes the default, a number out of range rings. The song renders from order position 0 while
// the message row shows how far it has come, then the row says "Exported NAME (M:SS)". Esc at
// any of the prompts (or an empty name) writes nothing; a failure shows "I/O Error! - press a key."
// and waits for a key. The song, the cursor and the sounding chip are as they were before.
#include <string>

namespace vemo {

// The name the prompt offers: the song file's name with ".wav" for its extension.
std::string export_offered_name();
void Export_Song();

} // namespace vemo
