#pragma once
// Readers of the earlier song file layouts, versions 1 to 8. Like the version 9 reader each
// is called with the file positioned behind the version byte, checks the whole file before it
// changes anything in memory, and gives io_error for a file that ends early, holds a pattern
// count outside 1..64, a note past B-7, an instrument past 31 or an effect or parameter digit
// past 15.
#include <istream>

#include "files/song_file.h"

namespace vemo {

SongLoadStatus load_old_version(int version, std::istream &in);
// The reader of versions 1..8, or nullptr for any other version byte.
using SongVersionReader = SongLoadStatus (*)(std::istream &);
SongVersionReader old_version_reader(int version);

} // namespace vemo
