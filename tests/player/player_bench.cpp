// The cost of rendering the demo song: engine ticks and chip samples, and the resampling to
// the device rate on top. Run by hand; the counters give x-real-time.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/opl2/opl2.h"
#include "platform/sound/resampler.h"
#include "player/player_engine.h"
#include "player/player_output.h"
#include "player/player_state.h"

using namespace vemoplay;

namespace {
// The path is fixed at compile time from the source directory, so the benchmark can run from any
// working directory.
std::vector<uint8_t> demo() {
    std::ifstream in(VEMO_SOURCE_DIR "/examples/arpeggio_street.vm2", std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Puts output and engine back to their initial state before each run. The song must be registered
// before it is started, and SongImage only points into the vector, so the caller keeps it alive
// while rendering.
void start(const std::vector<uint8_t> &image) {
    output_reset();
    pe = PlayerEngine{};
    player_dispatch(Init_Player);
    PlayerArgs args;
    args.song = SongImage{image.data(), image.size()};
    player_dispatch(Register_Song, args);
    player_dispatch(Start_Song, args);
    player_dispatch(Start_Timer);
}

void render_demo(benchmark::State &state, bool resample) {
    std::vector<uint8_t> image = demo();
    const size_t seconds = 10;
    std::vector<int16_t> chip(4096), out(4096);
    for (auto _ : state) {
        // Restarting inside the timed loop makes every iteration render the same opening stretch;
        // the setup cost is timed too.
        start(image);
        Resampler r;
        resampler_init(r, 48000);
        size_t total = static_cast<size_t>(seconds * opl2_sample_rate);
        // Only whole blocks are rendered, so the last one may run up to 4095 samples past the
        // total.
        for (size_t done = 0; done < total; done += chip.size()) {
            output_render(chip.data(), chip.size());
            if (resample) {
                resampler_push(r, chip.data(), chip.size());
                // Pulls until nothing is left, so no output piles up between blocks; the samples
                // are discarded.
                while (resampler_pull(r, out.data(), out.size()) > 0) {
                }
            }
        }
        benchmark::DoNotOptimize(chip.data());
    }
    // kIsRate divides by the elapsed time: 20 iterations of 10 song seconds in 2 s give 100.
    state.counters["x_real_time"] = benchmark::Counter(
        static_cast<double>(seconds * state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DemoChipOnly(benchmark::State &state) {
    render_demo(state, false);
}
void BM_DemoResampled48k(benchmark::State &state) {
    render_demo(state, true);
}
BENCHMARK(BM_DemoChipOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DemoResampled48k)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
