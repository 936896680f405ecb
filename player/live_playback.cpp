#include "player/live_playback.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "platform/opl2/opl2.h"
#include "player/player_output.h"

namespace {
std::atomic<bool> g_running{false};
std::thread g_pacer;

// No device: renders as much sound as real time has made due, every few milliseconds.
void pace() {
    auto start = std::chrono::steady_clock::now();
    int64_t first = output_sample_count();
    std::vector<int16_t> scratch(4096);
    while (g_running) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        int64_t due = first + static_cast<int64_t>(elapsed * opl2_sample_rate);
        while (output_sample_count() < due) {
            int64_t n = std::min<int64_t>(due - output_sample_count(), 4096);
            output_render(scratch.data(), static_cast<size_t>(n));
        }
    }
}
} // namespace

void live_begin(int, int) {
    g_running = true;
    std::fprintf(stderr, "vemoplay: no audio device here; playing silently\n");
    g_pacer = std::thread(pace);
}

void live_end() {
    g_running = false;
    if (g_pacer.joinable()) g_pacer.join();
}
