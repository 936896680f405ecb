// Throughput of the chip core on the benchmark workload (song60) and on a bundled case.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_script.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

static void render_script(benchmark::State &state, const std::string &path) {
    Opl2Script script;
    std::string error;
    if (!opl2_script_load(path, script, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    static Opl2Chip chip;
    std::vector<int16_t> out;
    for (auto _ : state) {
        opl2_script_render(script, chip, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(script.total_samples));
}

BENCHMARK_CAPTURE(render_script, song60, std::string(VEMO_OPL2_VECTORS_DIR "/song60.txt"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_script, case23, std::string(VEMO_OPL2_CASES_DIR "/case23.txt"))
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
