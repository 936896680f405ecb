#pragma once
// The tracker's sound: every chip write reaching the chip goes to the sound output stamped with
// its machine time (the chip port's write sink), and a mirror of the registers brings a capture
// begun later up to date. The capture is the headless `wav` command's: the chip's output from
// that moment on, rendered offline and written to the file as machine time passes (so memory
// stays flat however long it runs), put in place when the program ends.
#include <cstdint>
#include <string>

// Forgets the register mirror; a capture renders at `audio_rate`.
void sound_capture_reset(int audio_rate);
// The chip port's write sink: mirrors the register and hands the write to the sound output.
void sound_capture_chip_write(void *, int64_t t, uint8_t reg, uint8_t value);
// Starts the capture at machine time `now` (or names the file of the one running); false when
// sound output is not available.
bool sound_capture_begin(const std::string &path, int64_t now);
// Renders the capture up to `now` (at every input poll point).
void sound_capture_pump(int64_t now);
// Renders up to `now`, puts the file in place and closes the sound output.
void sound_capture_end(int64_t now);
