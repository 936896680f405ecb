// Speed of the machine layer's hot paths on the virtual clock.
#include "platform/machine.h"
#include "platform/machine/machine_internal.h"
#include "platform/sound/voice_scope.h"
#include "platform/start/start.h"
#include "platform/vga.h"
#include "platform/window/picture_scale.h"
#include "platform/window/scope_draw.h"
#include "platform/window/text_render.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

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

// A frame's worth (1/60 s) of nine sounding voices, each a tone of its own, from sample `at`.
static std::vector<int16_t> nine_tones(int64_t at, size_t n) {
    std::vector<int16_t> v(9 * n);
    for (size_t k = 0; k < n; ++k)
        for (int c = 0; c < 9; ++c)
            v[9 * k + size_t(c)] = int16_t(
                3000 * std::sin(double(at + int64_t(k)) * (c + 1) * 110.0 * 6.2832 / 49716.0));
    return v;
}

// The audio thread's part of the scopes in one callback of 256 frames at 48 kHz: 265 chip
// samples of nine voices into the rings.
static void ScopeRingAdd(benchmark::State &state) {
    std::vector<int16_t> block = nine_tones(0, 265);
    for (auto _ : state) voice_scope_add(block.data(), 265);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ScopeRingAdd);

// One frame of the scopes full screen on 1920 x 1080 with all nine voices sounding: the latest
// samples copied out of the rings, triggered, traced and the moved columns drawn. At 60 frames
// a second, the time per frame times 60 is the share of a core.
static void ScopeFrameDrawn(benchmark::State &state) {
    machine_reset();
    SDL_Surface *surf = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_RGB888);
    ScopeLayout layout = screen_layout(1920, 1080, 720, 480, 0, ScopeChoice::by_room).scopes;
    ScopeCanvas canvas;
    std::vector<int16_t> samples(9 * kScopeRead);
    voice_scope_clear();
    std::vector<int16_t> tones = nine_tones(0, 4096);
    voice_scope_add(tones.data(), 4096);
    voice_scope_latest(samples.data(), kScopeRead);
    scope_draw_all(surf, canvas, layout, 2, scope_palette_colors(), ScopeFrame{samples.data(), 0});
    int64_t at = 4096;
    std::vector<std::vector<int16_t>> frames;
    for (int i = 0; i < 60; ++i) frames.push_back(nine_tones(at + i * 829, 829));
    size_t f = 0;
    SDL_Rect changed[9];
    for (auto _ : state) {
        voice_scope_add(frames[f].data(), 829);
        f = (f + 1) % frames.size();
        voice_scope_latest(samples.data(), kScopeRead);
        benchmark::DoNotOptimize(
            scope_draw_lines(surf, canvas, ScopeFrame{samples.data(), 0}, changed));
    }
    state.SetItemsProcessed(state.iterations());
    SDL_FreeSurface(surf);
}
BENCHMARK(ScopeFrameDrawn);

BENCHMARK_MAIN();
