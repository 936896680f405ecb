#pragma once
// Saving and loading the song from the main key table.
#include <string>

namespace vemo {

// The name offered at the "Filename: " prompt: the song file last loaded, saved or imported.
extern std::string savename;

void Save_Song();
// The field of a file-name prompt whose text takes `prompt_width` columns: 60 characters, or as
// long as the offered `name` up to the end of the row. A name longer than that is not offered
// cut (a save under a cut name would make another file): the user is told, and `name` is
// emptied for a new one.
uint16_t offered_name_field(std::string &name, size_t prompt_width);
// True when a song file replaced the song in memory.
bool Load_Song();
// Loads the song file `path` (taken from the start-up directory) as Load_Song loads the file
// the user picked: it asks first while the song has unsaved changes, its directory becomes the
// song directory, and a file that cannot be loaded shows its message on the message row,
// waits for a key and leaves the song as it was. True when the file replaced the song.
// With `named_as` (the name as the command line gave it) a failure is also told on standard
// error, before the message row waits: "vemo: NAMED_AS: REASON".
bool Load_Song_Named(const std::string &path, const std::string &named_as = "");
// While the song has unsaved changes, asks on the message row whether to go on and lose them;
// true for y (or when there is nothing to lose).
bool confirm_unsaved();
// True when every cell of work_pattern is empty.
bool Work_empty();

} // namespace vemo
