#pragma once
// The song file of the current layout (version 9): the writer, which turns the song in memory
// into the file image, and the reader, which turns a file back into the song. Neither talks to
// the user: they return a status, and the save and load commands show its message.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "engine/song_model.h"
#include "files/song_layout.h"

namespace vemo {

// The reader takes at most this much of the track pool (the loader's buffer on the PC).
constexpr size_t sf_pool_buffer = 65535;

// A cell packed into the 3 bytes of a stored track row, and back.
void pack_cell(const data_type &cell, uint8_t out[3]);
data_type unpack_cell(const uint8_t in[3]);

enum class SongSaveStatus {
    ok,
    too_many_tracks, // more than 255 distinct non-empty tracks: not expressible, nothing written
    io_error,        // the file could not be created, written or put in place
};

// Builds the file image of the song in memory (the song model and the pattern blocks
// 0 .. PattCount - 1). Changes nothing in memory. On too_many_tracks `image` is left empty.
SongSaveStatus build_song_image(std::vector<uint8_t> &image);

// Writes the song to `path`. The image goes to a new file beside it that is then renamed into
// place, so a failed save leaves an existing file as it was; nothing at all is written when the
// song cannot be expressed in the layout.
SongSaveStatus write_song_file(const std::string &path);

// The message-row text for a failed save ("" for ok).
const char *song_save_message(SongSaveStatus status);

enum class SongLoadStatus {
    ok,
    io_error,          // the file cannot be opened, ends early or is not a song of this layout
    not_enough_memory, // the largest free heap block is below the loader's buffer
    out_of_memory,     // the heap ran out while the pattern blocks were allocated
    unknown_version,   // a version byte with no reader
};

// Reads the rest of a version 9 song from `in`, which is positioned just behind the version
// byte, into the song model: instruments, names, order list, length, restart, tempo, both
// arpeggio tables and the pattern blocks, then copies pattern 0 into work_pattern.
//
// The caller has emptied the pattern slots. The whole file is checked before anything in memory
// changes: a file that ends before its fixed part or a track it uses, a pattern count outside
// 1..64, a track number past the stored tracks or a note past B-7 gives io_error and leaves
// the song model untouched (and no pattern allocated). Running out of heap while the pattern
// blocks are allocated keeps the patterns read so far (PattCount says how many, at least the
// caller's pattern 0 then comes from the load command) and gives out_of_memory.
SongLoadStatus load_version_9(std::istream &in);

// The last step of every song reader: allocates the blocks of patterns 0 .. count - 1 one after
// the other, lets `fill` write each, and copies pattern 0 into work_pattern. Running out of heap
// keeps the patterns made so far and gives out_of_memory.
SongLoadStatus fill_pattern_blocks(int count, const std::function<void(int, pattern &)> &fill);

} // namespace vemo
