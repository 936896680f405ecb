#pragma once
// The layout of the recovery file, the program's own: it holds every song the editor can hold
// (the song file's layout numbers at most 255 distinct tracks and keeps only part of the last
// two instrument names), so that unsaved work is never too big to be written aside. It also
// holds the song's save name and the folder it came from. Nothing but the recovery path reads
// it; Alt+S still writes the song file's own layout.
//
// All numbers little-endian:
//   0    8      "VemoRcv" and the layout number 1
//   8    1      n, the length of the save name; then its n characters
//   .    2      m, the length of the song's folder (at most kRecoveryFolderMost); then m characters
//   .    465    the 31 instrument records
//   .    527    the 31 instrument names, a length byte and 16 characters each
//   .    256    the arpeggio table, then 256 the arpeggio command table
//   .    128    the order list, then 1 the song length, 1 the restart position, 2 the tempo
//   .    1      the number of patterns, 1..64
//   .    2880   each pattern as in memory: 64 rows of 9 cells of 5 bytes (note, instrument,
//               effect, both parameter digits)
//   .    4      FNV-1a (32 bits) of every byte before it
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/song_file.h"

namespace vemo {

constexpr size_t kRecoveryFolderMost = 4096;
// The largest recovery file: 64 patterns, the longest name and folder.
constexpr size_t kRecoveryLargest =
    8 + 1 + 255 + 2 + kRecoveryFolderMost + 31 * 15 + 31 * 17 + 512 + 128 + 4 + 1 + 64 * 2880 + 4;

// The folder a song came from, in up to two pieces joined by '/' (the start folder and a
// relative song folder), so that it can be given without building a string.
struct RecoveryFolder {
    const std::string *first = nullptr;
    const std::string *second = nullptr; // nullptr or empty: the first alone
};

// Builds the image of the song in memory into `out` (`cap` bytes, kRecoveryLargest is always
// enough); with `work_copy`, work_pattern stands for the current pattern. Changes nothing in
// memory and allocates nothing. False when `cap` is too small.
bool build_recovery_image(uint8_t *out, size_t cap, size_t &len, bool work_copy,
                          const std::string &savename, const RecoveryFolder &folder);

// Reads an image into `song`, its save name and folder. Touches nothing in memory. io_error for
// anything that is not a whole image of this layout (wrong length, a count outside 1..64, a
// checksum that does not match); a cell field no song can hold is cleared and counted.
SongLoadStatus read_recovery_image(const uint8_t *data, size_t size, SongData &song,
                                   std::string &savename, std::string &folder);

} // namespace vemo
