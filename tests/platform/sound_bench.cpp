// Cost of the resamplers, side by side in one run: one second of chip output (a loud tone) to
// each output rate through the live resampler (its ratio steerable by the device clock), the
// offline renders' resampler, and libsoxr's "HQ" recipe, the reference the offline one must not
// cost more than. The time per iteration is the cost of a second of output.
#include "platform/opl2/opl2.h"
#include "platform/sound/offline_resampler.h"
#include "platform/sound/resampler.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <vector>

namespace {
std::vector<int16_t> one_second() {
    std::vector<int16_t> in(49716);
    for (size_t i = 0; i < in.size(); i++)
        in[i] = int16_t(20000 * std::sin(2 * M_PI * 1000 * double(i) / opl2_sample_rate));
    return in;
}
} // namespace

static void live_resampler(benchmark::State &state) {
    std::vector<int16_t> in = one_second(), out(200000);
    Resampler r;
    resampler_init(r, int(state.range(0)));
    for (auto _ : state) {
        resampler_push(r, in.data(), in.size());
        size_t got = resampler_pull(r, out.data(), out.size());
        benchmark::DoNotOptimize(got);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

static void offline_resampler(benchmark::State &state) {
    std::vector<int16_t> in = one_second(), out;
    out.reserve(200000);
    OfflineResampler r;
    offline_resampler_init(r, int(state.range(0)));
    for (auto _ : state) {
        out.clear();
        offline_resampler_push(r, in.data(), in.size(), out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

static void soxr_hq(benchmark::State &state) {
    std::vector<int16_t> in = one_second(), out(200000);
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    soxr_runtime_spec_t rt = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(opl2_sample_rate, double(state.range(0)), 1, &error, &io, &q, &rt);
    for (auto _ : state) {
        size_t used = 0, made = 0;
        soxr_process(s, in.data(), in.size(), &used, out.data(), out.size(), &made);
        benchmark::DoNotOptimize(made);
    }
    soxr_delete(s);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(in.size()));
}

#define RATES ->Arg(22050)->Arg(44100)->Arg(48000)->Arg(96000)->Unit(benchmark::kMicrosecond)
BENCHMARK(live_resampler)->Arg(8000) RATES;
BENCHMARK(offline_resampler) RATES;
BENCHMARK(soxr_hq) RATES;

BENCHMARK_MAIN();
