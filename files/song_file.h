#pragma once
// The song file of the current layout (version 9): the writer, which turns the song in memory
// into the file image, and the reader, which turns a file back into the song. Neither talks to
// the user: they return a status, and the save and load commands show its message.
#include <array>
#include <cstddef>
#include <cstdint>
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
// A cell taken byte for byte from a file: a field the song's cells cannot carry (a note past
// 127, an instrument past 31, a digit past 15: only in a damaged file) becomes 0. True when the
// cell had such a field.
bool clear_damaged_fields(data_type &c);

enum class SongSaveStatus {
    ok,
    too_many_tracks, // more than 255 distinct non-empty tracks: not expressible, nothing written
    io_error,        // the file could not be created, written or put in place
};

// Builds the file image of the song in memory (the song model and the pattern blocks
// 0 .. PattCount - 1). Changes nothing in memory. On too_many_tracks `image` is left empty.
SongSaveStatus build_song_image(std::vector<uint8_t> &image);

// The largest image a song can have: the fixed part and 255 tracks.
constexpr size_t sf_largest_song = sf_tracks + sf_track_size * sf_max_tracks;

// The image a save would write now, into `out` (`cap` bytes, at least sf_largest_song):
// the empty patterns at the end are left out and, with `work_copy`, work_pattern stands for
// the current pattern. Changes nothing in memory and allocates nothing.
SongSaveStatus build_saved_song_image(uint8_t *out, size_t cap, size_t &len, bool work_copy);

// Writes the song to `path`. The image goes to a new file beside it that is then renamed into
// place, so a failed save leaves an existing file as it was; nothing at all is written when the
// song cannot be expressed in the layout.
SongSaveStatus write_song_file(const std::string &path);

// The message-row text for a failed save ("" for ok).
const char *song_save_message(SongSaveStatus status);

enum class SongLoadStatus {
    ok,
    io_error,          // the file cannot be opened or read, ends early or is not a song
    not_enough_memory, // the largest free heap block is below the loader's buffer
    out_of_memory,     // the heap cannot hold the file's pattern blocks
    unknown_version,   // a version byte with no reader
};

// A pattern as a value (laid out as `pattern` is).
using PatternImage = std::array<std::array<data_type, 9>, 64>;
static_assert(sizeof(PatternImage) == sizeof(pattern));

// A song read from a file, held apart from the song in memory until the whole file has been
// read and checked. It starts as the song that clearing leaves.
struct SongData {
    ins_type instruments[32];
    PascalString<16> names[32];
    a_type arp;
    a_type acmd;
    uint8_t order[128];
    uint8_t length;
    uint8_t restart;
    bool has_bpm;    // the file stores the tempo itself
    uint16_t bpm;    // (versions 7..9)
    uint16_t frames; // the timer rate of versions 1..6 (0: the tempo stays)
    std::vector<PatternImage> patterns;
    // Cells of a damaged file whose instrument, note or digit no song can hold were cleared.
    int cleared_cells;
};
void clear_song_data(SongData &song);

// Reads the rest of a version 9 song from `in`, which is positioned just behind the version
// byte, into `song`. Touches nothing in memory. A file that ends before its fixed part or a
// track it uses, a pattern count outside 1..64 or a track number past the stored tracks gives
// io_error; a largest free heap block below the loader's buffer gives not_enough_memory.
SongLoadStatus read_version_9(std::istream &in, SongData &song);

// The reader of a version byte 1..9, or nullptr.
using SongReader = SongLoadStatus (*)(std::istream &, SongData &);
SongReader song_reader(int version);

// Makes `song` the song in memory: instruments, names, arpeggio tables, order list, length,
// restart, the tempo or rate, and the pattern blocks (pattern 0 copied into work_pattern).
// When the heap cannot hold its pattern blocks, even once the song's own are released, it
// gives out_of_memory and the song in memory stays exactly as it was.
SongLoadStatus take_song(const SongData &song);

} // namespace vemo
