/*
 * Keeps output_render running from one of two drivers, chosen once in live_begin. With a device,
 * its callback pull renders chip samples and passes them through the resampler; otherwise the
 * thread running pace renders them into a buffer nobody hears. The song therefore advances on
 * whichever of the two is active. live_end shuts down both paths without asking which one was
 * taken.
 */
#include "player/live_playback.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/opl2/opl2.h"
#include "platform/sound/audio_device.h"
#include "platform/sound/resampler.h"
#include "player/player_output.h"

namespace vemoplay {

namespace {
Resampler g_resampler;
std::vector<int16_t> g_chip; // chip samples of one callback
std::atomic<bool> g_running{false};
std::thread g_pacer;

// The device's callback: as many chip samples as its frames need, resampled. The ticks run
// inside output_render.
void pull(void *, int16_t *out, int frames) {
    size_t need = resampler_needed(g_resampler, static_cast<size_t>(frames));
    g_chip.resize(need);
    if (need > 0) {
        output_render(g_chip.data(), need);
        resampler_push(g_resampler, g_chip.data(), need);
    }
    size_t got = resampler_pull(g_resampler, out, static_cast<size_t>(frames));
    // A short pull is filled up with silence, so the device gets every frame it asked for.
    if (got < static_cast<size_t>(frames)) {
        std::fill(out + got, out + frames, 0);
        audio_device_note_underrun();
    }
}

// No device: renders as much sound as real time has made due, every few milliseconds.
void pace() {
    auto start = std::chrono::steady_clock::now();
    int64_t first = output_sample_count();
    std::vector<int16_t> scratch(4096);
    while (g_running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Taken from the whole elapsed time, not 5 ms per round, so a sleep that lasts too long is
        // made up in the next round.
        int64_t due = first + static_cast<int64_t>(elapsed * opl2_sample_rate);
        while (output_sample_count() < due) {
            // scratch holds 4096 samples, so 10000 due samples go as 4096, 4096 and 1808.
            int64_t n = std::min<int64_t>(due - output_sample_count(), 4096);
            output_render(scratch.data(), static_cast<size_t>(n));
        }
    }
}
} // namespace

void live_begin(int device_rate, int device_frames) {
    AudioDeviceSpec spec;
    spec.rate = device_rate;
    spec.frames = device_frames;
    spec.program = "vemoplay";
    if (audio_device_open(spec, pull, nullptr) &&
        resampler_init(g_resampler, audio_device_rate())) {
        // Reserved before the start, so that pull allocates only when a callback needs more than
        // this.
        g_chip.reserve(static_cast<size_t>(audio_device_frames()) * 2 + 256);
        audio_device_start();
        return;
    }
    // Also reached when the device opened but the resampler refused its rate; closing it leaves
    // the pacer as the only driver.
    audio_device_close();
    // Set before the thread starts, since pace ends at once when it finds the flag false.
    g_running = true;
    g_pacer = std::thread(pace);
}

void live_end() {
    audio_device_close();
    // Cleared before the join, which would otherwise wait forever.
    g_running = false;
    if (g_pacer.joinable()) g_pacer.join();
}

} // namespace vemoplay
