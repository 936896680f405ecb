// The timer side of playback: the tick hook, waiting for a tick and the play-time clock.
#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "engine/playback_hooks.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "platform/machine.h"
#include "platform/scan_codes.h"

namespace vemo {

void New08() {
    timer_flag = 1;
    // The end-of-interrupt command lets the interrupt controller deliver later ticks, whether or
    // not play_mode is set.
    port_out(0x20, 0x20);
    if (play_mode)
        for (int c = 0; c < 9; ++c) spec_arpeggio(c);
}

void wait_tick() {
    if (trace) {
        for (int i = 0; i < 10000; ++i) waitlong(pdata);
        return;
    }
    if (playback_hooks.key_held(scan_code::alt) && playback_hooks.key_held(scan_code::ctrl)) {
        for (int i = 0; i < 60; ++i) waitlong(pdata);
        machine_busy_poll(); // not waiting, but the keys that end fast forward must come
        return;
    }
    while (timer_flag == 0) machine_wait_interrupt();
    timer_flag = 0;
    ++playback.time.ticks;
}

void do_time() {
    time_type &t = playback.time;
    if (t.ticks < current_frames) return;
    // Subtracting instead of zeroing keeps surplus ticks: 52 ticks at 50 per second leave 2.
    t.ticks = static_cast<uint8_t>(t.ticks - current_frames);
    ++t.seconds;
    if (t.seconds == 60) {
        t.seconds = 0;
        ++t.minutes;
    }
    playback_hooks.show_time();
}

} // namespace vemo
