#pragma once
// Rendering a song without a sound device, as fast as the machine allows: to a sound file,
// to a chip-write trace, to a VGM file, or any of them at once (the same chip writes in each).
#include <string>

#include "player/player_engine.h"

namespace vemoplay {

struct RenderOptions {
    std::string wav;         // sound file (WAV, or FLAC by its name); "" for none
    std::string trace;       // chip-write trace; "" for none
    std::string vgm;         // VGM file (gzip-compressed when the name ends in .vgz); "" for none
    std::string stems;       // folder for one sound file per voice that sounds; "" for none
    bool stems_flac = false; // the stems as FLAC instead of WAV
    std::string file;        // the song file's name: it names the track in a VGM file and the stems
    double seconds = 0;      // stop after this much sound; 0: not given
    int loops = 0;           // stop when the order list has gone round this often; 0: not given
    double fade = 0;         // the sound files fade out over their last this many seconds
    int rate = 48000;        // sound file rate: the chip's output resampled as the device plays it
    bool progress = true;    // a progress bar on standard error (when it is a terminal)
};

// When neither a length nor a loop count is given, the song plays once round its order list,
// and never longer than this.
constexpr double kDefaultMaxSeconds = 3600;

// Plays the image from function 1 to function 10 into the outputs the options name; the sound
// file and the stems fade out alike (a VGM file and a trace hold no sound: they are written as
// they are, and a fade given with them is said to be ignored for them). Returns the
// program's exit code: 0, or kExitOutput when an output file cannot be written.
int render_offline(const SongImage &song, const RenderOptions &options);

} // namespace vemoplay
