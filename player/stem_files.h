#pragma once
// Stems: the offline render split into one sound file per voice, NAME-voice1.wav ..
// NAME-voice9.wav (or .flac), each as long as the full render and resampled as it is. A voice
// that never sounds in the render gets no file.
//
// Each stem is the voice's own output within the full render, taken before the mix
// (opl2_generate_voices), so every write lands where it lands in the full render, with the
// output stage's correction shared out (player/stem_split.h): the stems of a chip sample add up
// to the chip's output exactly, and after resampling they differ from the full render only by
// the rounding of each stem to 16 bits.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_replace.h"
#include "platform/sound/resampled_file.h"

namespace vemoplay {

// The work is shared out among threads, one for each core the render may use besides its own:
// the render hands the chip's output over in blocks, and each thread takes whatever is ready
// next, first the split of the next block into the voices (player/stem_split.h), then the
// writes of a voice's blocks (resampled, into its file, in order), the voice furthest behind
// first; the render's own thread takes such work too while every slot for the next block is
// taken, rather than wait. So the nine take about the time of one where there are cores for
// them, and no thread waits for work another could hand it; the files are the same as when
// everything is done one after the other on the render's thread (threads = false).
struct StemWork;

struct Stems {
    bool threads = true;  // set before stems_begin
    int64_t fade = 0;     // set before stems_begin: each stem fades out over its last samples
    std::string names[9]; // the stems' file names
    FileReplacement file[9];
    ResampledFile sound[9]; // each stem's resampler and file, while the render runs
    StemWork *work = nullptr;
    std::vector<int16_t> mixed, voices; // the render's output not yet passed on
    bool sounded[9] = {};               // the voice's output was not silent somewhere
    bool ok = true;
};

// The file name of voice c's stem (0..8): DIR/NAME-voiceN.wav, NAME the song file's name
// without its folder and extension.
std::string stem_file_name(const std::string &dir, const std::string &song_file, int c, bool flac);

// Creates the folder when it does not exist and the nine files (platform/files/file_replace.h).
// False with `error` naming the file when that cannot be done (nothing is left behind).
bool stems_begin(Stems &s, const std::string &dir, const std::string &song_file, int rate,
                 bool flac, std::string &error);
// The voices' outputs are gathered in lanes of this many samples: voices[c * kStemsStride + k].
constexpr size_t kStemsStride = 16384;
// The render's output goes on in blocks of this many chip samples or more: a render comes a tick
// (about a thousand samples) at a time, and each hand-over costs a wake-up.
constexpr size_t kHandOver = 8192;
// Where the voices' own outputs of the next `n` chip samples go (n <= kHandOver): voice c's
// sample k at [c * kStemsStride + k]. The render writes them there, then calls stems_add.
int16_t *stems_voices(Stems &s, size_t n);
// The next n chip samples: the full render's output `mixed`, the voices as put by stems_voices.
void stems_add(Stems &s, const int16_t *mixed, size_t n);
// Ends every stem at `length` sound file samples (the full render's length) and drops the
// files of the voices that never sounded (an older file of such a name is left alone); the
// others wait in `file` to be put in place (replace_commit). False with `error` naming the
// file when one could not be written: then no stem is left.
bool stems_finish(Stems &s, int64_t length, std::string &error);
// Gives up: no stem is left.
void stems_abandon(Stems &s);

} // namespace vemoplay
