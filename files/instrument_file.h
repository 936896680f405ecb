#pragma once
// Instrument files (*.ins): one instrument record, its name and its arpeggio list, cut out
// of the song's shared table with its positions counted from 1 within the stored block.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vemo {

// Asks for a file name at the editor's message line and writes the working instrument.
void SaveIns();
// Lets the user choose a file and loads it into the working instrument and the free end of
// the arpeggio table. True when a file was chosen (the working instrument may have changed).
bool LoadIns();

// The file image of the working instrument (work_instrument, work_name) with its list cut
// out of the current arpeggio tables; the tables are not changed.
std::vector<uint8_t> instrument_file_image();
// Takes a file image into work_instrument, work_name and the arpeggio tables. Any input is
// safe: nothing is read past `size`. False for an image that is no whole instrument file
// (shorter than 27 bytes, or shorter than the list it promises): then nothing changes.
bool load_instrument_image(const uint8_t *data, size_t size);
// Whether an image is a whole instrument file in that sense.
bool instrument_image_whole(const uint8_t *data, size_t size);

} // namespace vemo
