#pragma once
// Instrument files (*.ins): one instrument record, its name and its arpeggio list, cut out
// of the song's shared table with its positions counted from 1 within the stored block.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/song_model.h"

namespace vemo {

// Asks for a file name at the editor's message line and writes the working instrument: as an
// SBI file when the name ends in .sbi, else as an instrument file.
void SaveIns();
// Lets the user choose a file and loads it into the working instrument and the free end of
// the arpeggio table. True when a file was chosen (the working instrument may have changed).
bool LoadIns();

// The editor's save prompt: a file name typed at its message line (up to 40 characters; Esc
// or an empty name write nothing) in the instrument directory, the image `image_for` makes for
// that name written the safe way, "I/O Error! - press a key." when that fails.
void save_with_prompt(std::vector<uint8_t> (*image_for)(const std::string &name));
// A message at the instrument editor's message line in bright white, a bell, a wait for a key;
// then the line is cleared.
void instrument_message(const std::string &text);

// The file image of the working instrument (work_instrument, work_name) with its list cut
// out of the current arpeggio tables; the tables are not changed.
std::vector<uint8_t> instrument_file_image();
// The file image of a record (byte 11 the list's start counted from 1 within the block, 0 for
// none), a name and a block of `lsize` list positions, jump targets counted from 1.
std::vector<uint8_t> instrument_file_bytes(const uint8_t *record, const PascalString<16> &name,
                                           const uint8_t *values, const uint8_t *commands,
                                           int lsize);
// The free positions at the end of the arpeggio table, where a loaded list goes (`relocate`
// its first); position 255 is kept free behind a used table.
int arpeggio_free_space(int &relocate);
// Takes a file image into work_instrument, work_name and the arpeggio tables. Any input is
// safe: nothing is read past `size`. False for an image that is no whole instrument file
// (shorter than 27 bytes, or shorter than the list it promises): then nothing changes.
bool load_instrument_image(const uint8_t *data, size_t size);
// Whether an image is a whole instrument file in that sense.
bool instrument_image_whole(const uint8_t *data, size_t size);

} // namespace vemo
