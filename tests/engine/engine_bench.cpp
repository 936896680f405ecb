// The cost of one engine tick on a busy song: nine voices, a note and an effect on every row,
// arpeggio lists running. Compare with the timer period: 10 ms at tempo 255.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/chip_driver.h"
#include "engine/replay.h"
#include "engine/song_model.h"
#include "tests/support/engine_test_support.h"

using namespace vemo;

namespace {
void busy_song() {
    engine_reset();
    // Every instrument runs a list with note steps, a wave change and a volume command.
    for (int i = 1; i <= 9; ++i) {
        std::memcpy(Instrument[i], kLevels, inssize);
        Instrument[i][11] = 1;
        Instrument[i][12] = 1;
    }
    const uint8_t cmds[] = {0, 21, 0, 252, 0, 254};
    const uint8_t vals[] = {0, 0, 7, 10, 12, 1};
    for (int k = 0; k < 6; ++k) {
        acommands[k + 1] = cmds[k];
        arpeggio[k + 1] = vals[k];
    }
    // Effects that work on every tick: arpeggio, slides, portamento, vibrato, volume slides.
    const int effects[][2] = {{0x0, 0x37}, {0x1, 0x08}, {0x2, 0x08}, {0x3, 0x20}, {0x4, 0x86},
                              {0x5, 0x02}, {0x6, 0x20}, {0xA, 0x11}, {0xC, 0x30}};
    for (int row = 0; row < 64; ++row)
        for (int ch = 0; ch < 9; ++ch) {
            int note = 25 + (row * 5 + ch * 7) % 60;
            const int *e = effects[(row + ch) % 9];
            set_cell(0, row, ch, note, 1 + ch, e[0], e[1]);
        }
    start_pattern(0);
}

void BM_play_line_nine_busy_voices(benchmark::State &state) {
    busy_song();
    uint64_t writes = 0;
    for (auto _ : state) {
        play_line();
        for (int ch = 0; ch < 9; ++ch) writes += outs[ch];
    }
    state.counters["writes_per_tick"] =
        benchmark::Counter(static_cast<double>(writes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_play_line_nine_busy_voices);
} // namespace

BENCHMARK_MAIN();
