#pragma once
// The sound files of an offline render, resampled and written on a thread of their own: the chip
// hands over its output a block at a time and renders on while the filter and the disk work on
// the last one. The files are the same as when the same blocks go through the resampler in line.
// One writer can take several files (the stems), each fed its own samples of every block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sound/resampled_file.h"

namespace vemoplay {

struct SoundWriter;

// Takes over `file` and the prepared `resampler`; the file fades out over its last `fade`
// samples (resampled_file.h). Never fails: where no thread can be started (or `thread` is
// false), the work is done in sound_writer_add itself.
SoundWriter *sound_writer_start(SoundFile *file, OfflineResampler &&resampler, int64_t fade = 0,
                                bool thread = true);
// Before the first block: one more file, fed by the next stream of each block (files are
// numbered from 0 in the order they were given), fading out as the first one does.
void sound_writer_add_file(SoundWriter *w, SoundFile *file, OfflineResampler &&resampler,
                           int64_t fade = 0);
// Queues `n` chip samples (copied) for the first file; waits only while the thread is several
// blocks behind.
void sound_writer_add(SoundWriter *w, const int16_t *samples, size_t n);
// The same for every file: streams[f] holds the `n` samples of file f.
void sound_writer_add_streams(SoundWriter *w, const int16_t *const *streams, size_t n);
// A write of a file has failed (the render need not go on).
bool sound_writer_failed(const SoundWriter *w);
// Asks the thread to end the files at `frames` output samples and returns at once, so that
// several writers can end at the same time (sound_writer_finish then waits for it).
void sound_writer_end(SoundWriter *w, int64_t frames);
// Ends the files at `frames` output samples (the render's length at the files' rate: the last
// ones take silence after the render), closes them and frees `w`. False (and `error` says why,
// `failed` which file, for the first that failed) when writing failed.
bool sound_writer_finish(SoundWriter *w, int64_t frames, std::string *error = nullptr,
                         int *failed = nullptr);

} // namespace vemoplay
