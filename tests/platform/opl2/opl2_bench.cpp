// Throughput of the chip core on the benchmark workload (song60), on a bundled case, with the
// per-voice tap, and through a silence.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_script.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Measures how fast the chip core produces samples, by replaying register scripts or by letting an
// idle chip run. The script benchmarks first load their file here; on failure the run is marked as
// skipped with the error and the caller returns before its timing loop. Each benchmark reports
// samples as items, so the items per second shown are samples per second.
static bool load(benchmark::State &state, const std::string &path, Opl2Script &script) {
    std::string error;
    if (opl2_script_load(path, script, error)) return true;
    state.SkipWithError(error.c_str());
    return false;
}

static void render_script(benchmark::State &state, const std::string &path) {
    Opl2Script script;
    if (!load(state, path, script)) return;
    static Opl2Chip chip;
    std::vector<int16_t> out;
    for (auto _ : state) {
        opl2_script_render(script, chip, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(script.total_samples));
}

// The same render with each voice's output taken as well.
static void render_voices(benchmark::State &state, const std::string &path) {
    Opl2Script script;
    if (!load(state, path, script)) return;
    static Opl2Chip chip;
    // Nine voice values per output sample, so this buffer is nine times as long as the mix.
    std::vector<int16_t> out(script.total_samples), voices(9 * script.total_samples);
    for (auto _ : state) {
        // Each iteration replays the script from the same reset state, so the passes do equal
        // work.
        opl2_reset(chip);
        size_t at = 0;
        for (const Opl2ScriptCommand &c : script.commands) {
            if (c.write) {
                opl2_write(chip, c.reg, c.val);
            } else {
                // Both buffers advance together: after 100 samples the mix continues at 100 and
                // the voices at 900.
                opl2_generate_voices(chip, out.data() + at, voices.data() + 9 * at, c.samples);
                at += c.samples;
            }
        }
        benchmark::DoNotOptimize(voices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(script.total_samples));
}

// A minute with every voice released: what the idle tracker's chip costs.
static void render_silence(benchmark::State &state) {
    static Opl2Chip chip;
    std::vector<int16_t> out(size_t(60 * opl2_sample_rate));
    // Reset once outside the loop; no register is written afterwards, so the chip stays silent
    // through successive iterations.
    opl2_reset(chip);
    for (auto _ : state) {
        opl2_generate(chip, out.data(), out.size());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}

// The directory macro must expand to a string literal, as it is joined to the file name by literal
// concatenation.
BENCHMARK_CAPTURE(render_script, song60, std::string(VEMO_OPL2_VECTORS_DIR "/song60.txt"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_script, case23, std::string(VEMO_OPL2_CASES_DIR "/case23.txt"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(render_voices, song60, std::string(VEMO_OPL2_VECTORS_DIR "/song60.txt"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(render_silence)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
