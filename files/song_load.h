#pragma once
// Loading a song file as the load command does once a file has been chosen, and the headless
// script command `load FILE` that does the same without the requester.
#include <string>

#include "files/song_file.h"

namespace vemo {

struct SongLoadResult {
    SongLoadStatus status = SongLoadStatus::ok;
    int version = 0; // the version byte read (for the unknown-file-type message)
};

// Replaces the song in memory by the file at `path`: clears the song, reads the identifier
// (never checked) and the version byte, runs that version's reader, and sets the editor up for
// the loaded song (order position, pattern and line 0, all voices on, speed 6, current
// instrument 1, the tempo programmed, `savename` = the file's name with ".VM2"). Whatever goes
// wrong, a valid song is left: at least pattern 0 is allocated.
SongLoadResult load_song_file(const std::string &path);

// The message-row text for a failed load ("" for ok): "I/O Error! - press a key.",
// "Unknown File Type (12)", ...
std::string song_load_message(const SongLoadResult &result);

// The name the save prompt offers after loading `path`: its file name without directory and
// extension, followed by ".VM2".
std::string song_save_name(const std::string &path);

// Registers the headless script command `load FILE`.
void register_song_load_command();

} // namespace vemo
