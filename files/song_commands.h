#pragma once
// Saving and loading the song from the main key table.
void Save_Song();
void Load_Song();
// True when every cell of work_pattern is empty.
bool Work_empty();
