// The tracker's sound: live, the audio device plays the chip; headless, the `wav` command
// captures the chip's output offline from that moment on, written to the file as machine time
// passes (so memory stays flat however long it runs) and put in place when the program ends. Every
// chip write reaching the chip goes to the sound output stamped with its machine time.
#include "platform/machine.h"
#include "platform/machine/chip_port.h"
#include "platform/machine/machine_internal.h"
#include "platform/platform.h"
#include "platform/sound/sound_out.h"

#include <cstdio>
#include <vector>

namespace {
uint8_t g_regs[256]; // every register as last written, to bring a new capture up to date
bool g_written[256];

void chip_write_to_sound(void *, int64_t t, uint8_t reg, uint8_t value) {
    g_regs[reg] = value;
    g_written[reg] = true;
    sound_write(t, reg, value);
}
} // namespace

void sound_start(const PlatformOptions &options) {
    for (bool &w : g_written) w = false;
    chip_set_write_sink(chip_write_to_sound, nullptr);
    if (!options.headless)
        sound_open_live(options.audio_rate, options.audio_frames, clock_present_ns);
}

bool sound_capture_begin(const std::string &path) {
    if (!sound_is_offline()) {
        int64_t now = machine_time_ns();
        sound_open_offline(platform_options().audio_rate);
        // The capture starts now: skip the silence before it, then set the chip up as the
        // program has programmed it so far.
        sound_offline_render_until(now);
        std::vector<int16_t> skip(4096);
        while (sound_offline_take(skip.data(), skip.size()) > 0) {
        }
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

void sound_capture_pump() {
    if (sound_offline_streaming()) sound_offline_render_until(machine_time_ns());
}

void sound_capture_end() {
    if (sound_offline_streaming()) {
        sound_offline_render_until(machine_time_ns());
        std::string error;
        if (!sound_offline_stream_end(error)) std::fprintf(stderr, "wav: %s\n", error.c_str());
    }
    sound_close();
}
