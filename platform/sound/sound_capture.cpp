// The chip's writes to the sound output, and the headless capture (sound_capture.h).
#include "platform/sound/sound_capture.h"

#include "platform/sound/sound_out.h"

#include <cstdio>

namespace {
uint8_t g_regs[256]; // every register as last written, to bring a new capture up to date
bool g_written[256];
int g_audio_rate = 48000;
} // namespace

void sound_capture_reset(int audio_rate) {
    for (bool &w : g_written) w = false;
    g_audio_rate = audio_rate;
}

void sound_capture_chip_write(void *, int64_t t, uint8_t reg, uint8_t value) {
    g_regs[reg] = value;
    g_written[reg] = true;
    sound_write(t, reg, value);
}

bool sound_capture_begin(const std::string &path, int64_t now) {
    if (!sound_is_offline()) {
        sound_open_offline(g_audio_rate);
        // The capture starts now: skip the silence before it, then set the chip up as the
        // program has programmed it so far.
        sound_offline_render_until(now);
        sound_offline_drop_before(now);
        for (int r = 0; r < 256; ++r)
            if (g_written[r]) sound_write(now, static_cast<uint8_t>(r), g_regs[r]);
        std::string error;
        if (!sound_offline_stream_begin(path, error)) {
            std::fprintf(stderr, "wav: %s\n", error.c_str());
            sound_close();
            return true; // the script goes on; the message says what is missing
        }
    } else {
        // A later `wav` line names the file the capture goes to.
        sound_offline_stream_rename(path);
    }
    return true;
}

void sound_capture_pump(int64_t now) {
    if (sound_offline_streaming()) sound_offline_render_until(now);
}

void sound_capture_end(int64_t now) {
    if (sound_offline_streaming()) {
        sound_offline_render_until(now);
        std::string error;
        if (!sound_offline_stream_end(error)) std::fprintf(stderr, "wav: %s\n", error.c_str());
    }
    sound_close();
}
