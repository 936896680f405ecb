#pragma once
// Stems: the offline render split into one sound file per voice, NAME-voice1.wav ..
// NAME-voice9.wav (or .flac), each as long as the full render and resampled as it is. A voice
// that never sounds in the render gets no file.
//
// Each stem is the voice's own output within the full render, taken before the mix
// (opl2_generate_voices), so every write lands where it lands in the full render. The chip's
// output stage (saturation, and truncation to ten significant bits) acts on the mix, not on
// each voice, and is not linear; so its correction of each sample (the output minus the sum of
// the voices) is shared out among the voices in proportion to their magnitudes. The stems of
// a chip sample then add up to the chip's output exactly, and after resampling they differ from
// the full render only by the rounding of each stem to 16 bits.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/file_replace.h"
#include "platform/sound/resampled_file.h"

namespace vemoplay {

struct Stems {
    std::string names[9]; // the stems' file names
    FileReplacement file[9];
    ResampledFile sound[9];
    bool sounded[9] = {}; // the voice's output was not silent somewhere
    bool ok = true;
};

// The file name of voice c's stem (0..8): DIR/NAME-voiceN.wav, NAME the song file's name
// without its folder and extension.
std::string stem_file_name(const std::string &dir, const std::string &song_file, int c, bool flac);

// Creates the folder when it does not exist and the nine files (platform/files/file_replace.h).
// False with `error` naming the file when that cannot be done (nothing is left behind).
bool stems_begin(Stems &s, const std::string &dir, const std::string &song_file, int rate,
                 bool flac, std::string &error);
// The next n chip samples: the full render's output `mixed` and the voices' own outputs
// (voices[9 * k + c]).
void stems_add(Stems &s, const int16_t *mixed, const int16_t *voices, size_t n);
// Ends every stem at `length` sound file samples (the full render's length) and drops the
// files of the voices that never sounded (an older file of such a name is left alone); the
// others wait in `file` to be put in place (replace_commit). False with `error` naming the
// file when one could not be written: then no stem is left.
bool stems_finish(Stems &s, int64_t length, std::string &error);
// Gives up: no stem is left.
void stems_abandon(Stems &s);

// One chip sample's nine voice outputs with the output stage's correction shared out: the
// returned stems add up to `mixed`, the chip's output for that sample.
void split_output_stage(const int16_t *voices, int16_t mixed, int16_t *stems);

} // namespace vemoplay
