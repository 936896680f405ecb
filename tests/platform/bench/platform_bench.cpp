// Speed of the machine layer's hot paths on the virtual clock.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/start/start.h"
#include "platform/vga.h"
#include "platform/window/picture_scale.h"
#include "platform/window/text_render.h"

#include <benchmark/benchmark.h>

static void PortAccess(benchmark::State &state) {
    machine_reset();
    for (auto _ : state) benchmark::DoNotOptimize(port_in(0x61));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PortAccess);

// One register write with its settling reads, as the chip driver makes it.
static void ChipRegisterWrite(benchmark::State &state) {
    machine_reset();
    uint8_t v = 0;
    for (auto _ : state) {
        port_out(0x388, 0xA0);
        for (int i = 0; i < 6; ++i) port_in(0x388);
        port_out(0x389, v++);
        for (int i = 0; i < 35; ++i) port_in(0x389);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ChipRegisterWrite);

// An idle program waiting for the next timer tick (50 per second).
static void TickWait(benchmark::State &state) {
    machine_reset();
    port_out(0x43, 0x36);
    port_out(0x40, 0x37);
    port_out(0x40, 0x5D);
    for (auto _ : state) machine_wait_interrupt();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(TickWait);

static void RenderScreen(benchmark::State &state) {
    machine_reset();
    for (int i = 0; i < kTextMemorySize; i += 2) vga_text_memory()[i] = static_cast<uint8_t>(i);
    TextPicture p;
    for (auto _ : state) text_render(p, true);
}
BENCHMARK(RenderScreen);

static void ScreenFingerprint(benchmark::State &state) {
    machine_reset();
    for (auto _ : state) benchmark::DoNotOptimize(text_render_fingerprint());
}
BENCHMARK(ScreenFingerprint);

// A whole redraw of the tracker's picture at a non-whole scale: the window drawn this way is
// ARG pixels wide (1024: a 1024 x 768 screen, 1348: a 4:3 window on a 1080-line desktop).
static void ScaleSharp(benchmark::State &state) {
    const int w = 720, h = 480, out_w = static_cast<int>(state.range(0));
    std::vector<uint32_t> src(w * h);
    for (int i = 0; i < w * h; ++i) src[i] = (i / 8 + i / (16 * w)) % 2 ? 0xFF0000AA : 0xFFFFFF55;
    ScaleAxis ax = scale_axis(w, out_w, w), ay = scale_axis(h, out_w, w);
    std::vector<uint32_t> out(static_cast<size_t>(ax.output_size) * ay.output_size);
    for (auto _ : state) {
        scale_sharp(src.data(), w, ax, ay, 0, 0, ax.output_size, ay.output_size, out.data(),
                    ax.output_size);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(ScaleSharp)->Arg(1024)->Arg(1348)->Arg(1900);

BENCHMARK_MAIN();
