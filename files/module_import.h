#pragma once
// Importing the note data of an Amiga module (Ctrl-L): its order list, its length and its
// patterns become the song's; instruments and arpeggio tables stay.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vemo {

enum class ModuleImportStatus {
    ok,
    io_error,      // the file ends before its tag or inside its pattern data
    bad_format,    // an unknown tag
    bad_length,    // a song length of 0 or above the 128 positions of the order list
    bad_pattern,   // the order list names a pattern above the 64 a song can hold
    out_of_memory, // the patterns do not fit on the heap
};

struct ModuleImportResult {
    ModuleImportStatus status = ModuleImportStatus::ok;
    char tag[4] = {' ', ' ', ' ', ' '}; // the tag as read, for the bad-format message
    int value = 0;                      // the length or the pattern number refused
};

// Channels read per row for a 4-character tag; 0 for a tag the import does not know.
int module_channels(const char *tag);

// Takes a module file image (at least its first 1084 bytes and its patterns) into the song:
// PLength, PatternList, PattCount and the pattern blocks. Nothing is read past `size`. On any
// failure the song is left exactly as it was.
ModuleImportResult import_module_image(const uint8_t *data, size_t size);

// The message-row text for a failed import ("" for ok).
std::string module_import_message(const ModuleImportResult &result);

// Ctrl-L: true when a module replaced the song's patterns and order list.
bool Load_amiga();

} // namespace vemo
