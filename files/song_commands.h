#pragma once
// Saving and loading the song from the main key table.
#include <string>

namespace vemo {

// The name offered at the "Filename: " prompt: the song file last loaded, saved or imported.
extern std::string savename;

void Save_Song();
void Load_Song();
// Loads the song file `path` (taken from the start-up directory) as Load_Song loads the file
// the user picked: its directory becomes the song directory, and a file that cannot be loaded
// shows its message on the message row, waits for a key and leaves the empty song.
void Load_Song_Named(const std::string &path);
// True when every cell of work_pattern is empty.
bool Work_empty();

} // namespace vemo
