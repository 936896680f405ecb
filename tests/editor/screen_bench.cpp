// How long the main screen takes to draw: a whole page, one scroll step, the header.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "editor/block_operations.h"
#include "editor/main_screen.h"
#include "editor/pattern_editing.h"
#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "screen/text_mode.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

namespace {
void start() {
    static bool started = false;
    if (started) return;
    started = true;
    if (!headless_machine_start(true)) std::abort();
    inittextmode90();
    init_adlib_first();
    Init_Patterns();
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 9; ++c) work_pattern[r][c] = {uint8_t(r + 1), 1, 3, 4, 5};
}

void BM_show_page(benchmark::State &state) {
    start();
    for (auto _ : state) show_page(32);
}
BENCHMARK(BM_show_page);

// The same page with a marked block over all of it (F2 on row 0, channel 1; F3 on row 63,
// channel 9): every cell's attribute is changed once more.
void BM_show_page_marked(benchmark::State &state) {
    start();
    Current_line = 0;
    Current_Chan = 0;
    mark_block_begin();
    Current_line = 63;
    Current_Chan = 8;
    mark_block_end();
    for (auto _ : state) show_page(32);
    copyflag = 0;
    Current_line = 0;
}
BENCHMARK(BM_show_page_marked);

void BM_pattern_down(benchmark::State &state) {
    start();
    for (auto _ : state) pattern_down();
}
BENCHMARK(BM_pattern_down);

void BM_show_top(benchmark::State &state) {
    start();
    for (auto _ : state) show_top();
}
BENCHMARK(BM_show_top);
} // namespace

BENCHMARK_MAIN();
