// Clicks on the window's scopes, waiting for the program, and the voices it has switched off
// (platform.h).
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/platform.h"

#include <cstddef>

namespace {
// Queues up to eight voice clicks, oldest first, each stamped with machine time so that the taker
// can discard stale ones. Apart from the queue, it passes on the muted voices reported by a
// registered callback.
constexpr int64_t kClickLifeNs = 250000000;
constexpr size_t kClicks = 8;

struct Click {
    VoiceClick click;
    int64_t at_ns;
};
Click g_clicks[kClicks];
size_t g_count = 0;
uint16_t (*g_muted)() = nullptr;
} // namespace

void voice_click_push(int voice, bool solo) {
    if (voice < 0 || voice > 8) return;
    if (g_count == kClicks) { // the oldest gives way
        for (size_t i = 1; i < kClicks; ++i) g_clicks[i - 1] = g_clicks[i];
        --g_count;
    }
    g_clicks[g_count++] = Click{VoiceClick{voice, solo}, machine_time_ns()};
}

void voice_clicks_reset() {
    g_count = 0;
}

bool platform_take_voice_click(VoiceClick &click) {
    const int64_t now = machine_time_ns();
    while (g_count > 0) {
        Click c = g_clicks[0];
        for (size_t i = 1; i < g_count; ++i) g_clicks[i - 1] = g_clicks[i];
        --g_count;
        // A click exactly 250 ms old still counts; an older one is already removed, and the loop
        // tries the next.
        if (now - c.at_ns <= kClickLifeNs) {
            click = c.click;
            return true;
        }
    }
    return false;
}

void platform_set_muted_voices(uint16_t (*muted)()) {
    g_muted = muted;
}

uint16_t platform_muted_voices() {
    // The callback is asked afresh on each call; with none registered the result is 0.
    return g_muted ? g_muted() : 0;
}
