#pragma once
// Saving and loading the song from the main key table.
#include <string>

namespace vemo {

// The name offered at the "Filename: " prompt: the song file last loaded, saved or imported.
extern std::string savename;

void Save_Song();
void Load_Song();
// True when every cell of work_pattern is empty.
bool Work_empty();

} // namespace vemo
