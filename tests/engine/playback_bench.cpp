// The cost of one whole tick cycle of playback on a busy song: play-time clock, key check,
// engine tick with nine busy voices, note analyzer, view scroll at the end of a row, level
// bars. The wait for the timer is left out. Argument: ticks per row (1 scrolls every tick).
#include <benchmark/benchmark.h>

#include <cstring>

#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "engine/chip_driver.h"
#include "engine/playback.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "platform/console.h"
#include "platform/heap.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/platform.h"
#include "platform/vga.h"
#include "screen/text_mode.h"

using namespace vemo;

namespace {
void busy_song(int speed) {
    static bool started = false;
    if (!started) {
        PlatformOptions options;
        options.headless = true;
        platform_start(options);
        display_open();
        started = true;
    }
    heap_set_budget(420000);
    for (auto &p : patterns) p = nullptr;
    bios_set_video_mode(3);
    inittextmode90();
    Window(1, 1, 90, 30);
    mainvol = 64;
    Init_Adlib_HW();
    init_adlib_Tables();
    init_adlib_first();
    clear_instruments();
    Init_Patterns();
    Current_BPM = 255;
    Set_BPM(255);
    show_top();
    for (int i = 1; i <= 9; ++i) {
        const ins_type r = {0x00, 0x01, 0x01, 0xF0, 0xF0, 0x00, 0x00, 0, 0, 0x4A, 0x94, 1, 1, 0, 0};
        std::memcpy(Instrument[i], r, inssize);
    }
    const uint8_t cmds[] = {0, 21, 0, 252, 0, 254};
    const uint8_t vals[] = {0, 0, 7, 10, 12, 1};
    for (int k = 0; k < 6; ++k) {
        acommands[k + 1] = cmds[k];
        arpeggio[k + 1] = vals[k];
    }
    const int effects[][2] = {{0x0, 0x37}, {0x1, 0x08}, {0x2, 0x08}, {0x3, 0x20}, {0x4, 0x86},
                              {0x5, 0x02}, {0x6, 0x20}, {0xA, 0x11}, {0xC, 0x30}};
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 9; ++ch) {
            const int *e = effects[(row + ch) % 9];
            work_pattern[row][ch] =
                data_type{static_cast<uint8_t>(25 + (row * 5 + ch * 7) % 60),
                          static_cast<uint8_t>(1 + ch), static_cast<uint8_t>(e[0]),
                          static_cast<uint8_t>(e[1] >> 4), static_cast<uint8_t>(e[1] & 15)};
        }
    store_work_pattern();
    Current_speed = static_cast<uint8_t>(speed);
    playback.time = {0, 255, 102};
    current_frames = 102;
    show_page(0);
    l = count = 0;
    Current_line = 0;
}

void BM_tick_cycle(benchmark::State &state) {
    busy_song(static_cast<int>(state.range(0)));
    int64_t start = machine_time_ns();
    for (auto _ : state) {
        do_time();
        machine_poll();
        benchmark::DoNotOptimize(bios_key_waiting());
        play_line();
        do_ausschlag();
        ++playback.time.ticks; // what the wait for the tick counts
        if (count == 0) pattern_down();
        do_bars();
    }
    // Machine time the cycle takes on the emulated bus (each chip write settles for 41 µs).
    state.counters["bus_us_per_tick"] =
        benchmark::Counter(static_cast<double>(machine_time_ns() - start) / 1000.0 /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_tick_cycle)->Arg(6)->Arg(1);
} // namespace

BENCHMARK_MAIN();
