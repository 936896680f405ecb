#pragma once
// Live sound: the audio device pulls the chip's samples (resampled to its rate), and the
// timer's ticks run inside that rendering. Without a device the chip is still rendered in
// real time, silently, so the song plays on (and can be stopped) all the same.

namespace vemoplay {

// Starts pulling; when no device can be opened the platform says so once on standard error.
void live_begin(int device_rate, int device_frames);
void live_end();

} // namespace vemoplay
