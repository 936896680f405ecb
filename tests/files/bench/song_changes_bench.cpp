// What the change tracking costs after each key, and what the autosave costs when it writes:
// both on a full song of 64 patterns.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/recovery_file.h"
#include "files/song_changes.h"
#include "platform/heap.h"
#include "platform/platform.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

namespace {
// Both benchmarks call this first, and the static flag lets the song be built once per process:
// whichever runs second gets the song as the first left it.
void full_song() {
    static bool started = false;
    if (started) return;
    started = true;
    if (!headless_machine_start()) std::abort();
    heap_set_budget(kDefaultHeapBudget);
    Init_Patterns();
    while (PattCount < 64) New_pattern();
    for (int t = 0; t < 64; ++t)
        for (int r = 0; r < 64; ++r)
            for (int c = 0; c < 9; ++c)
                (*patterns[t])[r][c] = {uint8_t(1 + (t + r) % 96), uint8_t(1 + c), 3, 4, 5};
    // The loop filled the pattern blocks directly, so the working copy has to be fetched again.
    load_work_pattern();
}

void BM_song_changes_check(benchmark::State &state) {
    full_song();
    uint8_t n = 0;
    for (auto _ : state) {
        // n wraps from 255 to 0, where the note goes from 1 + 255 % 96 = 64 to 1, so each pass
        // still differs from the one before.
        work_pattern[5][5].note = static_cast<uint8_t>(1 + n++ % 96);
        song_changes_check();
    }
}
BENCHMARK(BM_song_changes_check);

void BM_recovery_write(benchmark::State &state) {
    full_song();
    std::string dir =
        std::filesystem::temp_directory_path() / ("vemo_bench_state_" + std::to_string(getpid()));
    // Set before recovery_init, so that the recovery file lands in a directory of this process.
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    recovery_init();
    for (auto _ : state) benchmark::DoNotOptimize(recovery_write());
    recovery_remove();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_recovery_write)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
