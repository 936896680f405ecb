#pragma once
// Loading a song file as the load command does once a file has been chosen, and the headless
// script command `load FILE` that does the same without the requester.
#include <string>

#include "files/song_file.h"

namespace vemo {

struct SongLoadResult {
    SongLoadStatus status = SongLoadStatus::ok;
    int version = 0;       // the version byte read (for the unknown-file-type message)
    int cleared_cells = 0; // damaged cells whose out-of-range fields were cleared
};

// Reads the whole song file at `path` into `song` (identifier never checked, then the version
// byte and that version's reader). Nothing in memory changes. A name that is not a regular
// file is refused as a file that cannot be read.
SongLoadResult read_song_file(const std::string &path, SongData &song);

// Replaces the song in memory by the file at `path`, but only when the whole file reads: then
// the editor is set up for the loaded song (order position, pattern and line 0, all voices on,
// speed 6, current instrument 1, the tempo programmed, `savename` = the file's name with
// ".VM2") and the song counts as saved. A refused file leaves the song, `savename`, the cursor
// and the view exactly as they were.
SongLoadResult load_song_file(const std::string &path);

// The editor set up for a song just taken into memory (take_song), as a load leaves it: pattern
// and line 0, all voices on, speed 6, current instrument 1, the tempo brought into the editor's
// range and programmed. Then drawing it: the pattern from line 0 and the header.
void set_up_loaded_song();
void show_loaded_song();

// The message-row text for a failed load ("" for ok): "I/O Error! - press a key.",
// "Unknown File Type (12)", ...
std::string song_load_message(const SongLoadResult &result);
// Why the song file at `path` did not load, in a few words for standard error: "not found",
// "unreadable", "not a song" or "not enough memory" ("" for ok).
std::string song_load_reason(const std::string &path, const SongLoadResult &result);
// The message after a load that cleared damaged cells.
extern const char *const kDamagedCellsMessage;

// The name the save prompt offers after loading `path`: its file name without directory and
// extension, followed by ".VM2".
std::string song_save_name(const std::string &path);

// Registers the headless script command `load FILE`.
void register_song_load_command();

} // namespace vemo
