#pragma once
// The sound file of an offline render, resampled and written on a thread of its own: the chip
// hands over its output a block at a time and renders on while the filter and the disk work on
// the last one. The file is the same as when the same blocks go through the resampler in line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sound/resampled_file.h"

namespace vemoplay {

struct SoundWriter;

// Takes over `file` and the prepared `resampler`; the file fades out over its last `fade`
// samples (resampled_file.h). Never fails: where no thread can be started, the work is done in
// sound_writer_add itself.
SoundWriter *sound_writer_start(SoundFile *file, OfflineResampler &&resampler, int64_t fade = 0);
// Queues `n` chip samples (copied); waits only while the thread is several blocks behind.
void sound_writer_add(SoundWriter *w, const int16_t *samples, size_t n);
// A write of the file has failed (the render need not go on).
bool sound_writer_failed(const SoundWriter *w);
// Ends the file at `frames` output samples (the render's length at the file's rate: the last
// ones take silence after the render), closes it and frees `w`. False (and `error` says why)
// when writing failed.
bool sound_writer_finish(SoundWriter *w, int64_t frames, std::string *error = nullptr);

} // namespace vemoplay
