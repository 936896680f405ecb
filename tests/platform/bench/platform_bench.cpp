// Speed of the machine layer's hot paths on the virtual clock.
#include "platform/machine.h"
#include "platform/machine_internal.h"
#include "platform/text_render.h"
#include "platform/vga.h"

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

BENCHMARK_MAIN();
