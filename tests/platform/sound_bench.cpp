// Cost of the resampler: one second of chip output (a loud tone) to each output rate.
#include "platform/opl2/opl2.h"
#include "platform/sound/resampler.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

static void resample_one_second(benchmark::State &state) {
    std::vector<int16_t> in(49716);
    for (size_t i = 0; i < in.size(); i++)
        in[i] = int16_t(20000 * std::sin(2 * M_PI * 1000 * double(i) / opl2_sample_rate));
    std::vector<int16_t> out(200000);
    Resampler r;
    resampler_init(r, int(state.range(0)));
    for (auto _ : state) {
        resampler_push(r, in.data(), in.size());
        size_t got = resampler_pull(r, out.data(), out.size());
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}
BENCHMARK(resample_one_second)
    ->Arg(8000)
    ->Arg(22050)
    ->Arg(44100)
    ->Arg(48000)
    ->Arg(96000)
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
