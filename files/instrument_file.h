#pragma once
// Instrument files (*.ins): one instrument record, its name and its arpeggio list.
void SaveIns();
// True when a file was chosen (the working instrument may have changed).
bool LoadIns();
