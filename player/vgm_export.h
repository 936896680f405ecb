#pragma once
// The offline render recorded as a VGM file: every chip write of the render at the sample it is
// heard from, a loop point where the song jumps back to when the render ends at that jump, and a
// GD3 tag naming the track after the song file.
#include <cstdint>
#include <string>

#include "platform/files/file_replace.h"

namespace vemoplay {

// Starts recording at the present sample (the file is created now, so an
// unwritable name is found before the render). False with `error` set when it cannot be.
bool vgm_export_begin(const std::string &path, const std::string &song_file, std::string &error);
// The render ends where the song jumps back in its order list: the loop point goes where the
// render first played the row it jumps to, and recording stops, so that the player's closing
// writes (voices silenced, chip reset) stay out of a file that plays on from its loop. False,
// and recording goes on, when the render never played that row.
bool vgm_export_loop_here();
// Writes the file, `end_sample` chip samples long (counted as the render counts them), and
// stops recording; the file then waits in vgm_export_file() to be put in place
// (replace_commit). False with `error` set when the file cannot be written (it is dropped).
bool vgm_export_finish(int64_t end_sample, std::string &error);
FileReplacement &vgm_export_file();

} // namespace vemoplay
