// What a step of the undo history costs, in time and in bytes, on the smallest and on the
// largest song; what undo and redo cost; and what 1000 steps hold. The per-key cost of the
// change tracking alone is beside it, as it was before the history.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "files/song_changes.h"
#include "files/song_history.h"
#include "platform/heap.h"
#include "tests/support/headless_machine.h"

using namespace vemo;

namespace {
void start() {
    if (!headless_machine_start()) std::abort();
}

// Argument 0: a song of one empty pattern; 1: 64 patterns, every cell filled.
void song(int64_t full) {
    start();
    for (auto &p : patterns) p = nullptr;
    heap_set_budget(kDefaultHeapBudget);
    clear_instruments();
    Init_Patterns();
    if (full) {
        while (PattCount < 64) New_pattern();
        for (int t = 0; t < 64; ++t)
            for (int r = 0; r < 64; ++r)
                for (int c = 0; c < 9; ++c)
                    (*patterns[t])[r][c] = {uint8_t(1 + (t + r) % 90), uint8_t(1 + c), 3, 4, 5};
        load_work_pattern();
    }
    song_changes_saved();
    history_clear();
}

void per_step(benchmark::State &state) {
    state.counters["bytes/step"] = static_cast<double>(history_bytes()) /
                                   static_cast<double>(std::max<size_t>(history_undo_steps(), 1));
}

// A key of the main loop that enters a note, as before the history: the change and the
// change check.
void BM_key_without_history(benchmark::State &state) {
    song(state.range(0));
    uint8_t n = 0;
    for (auto _ : state) {
        work_pattern[5][5].note = static_cast<uint8_t>(1 + n++ % 95);
        song_changes_check();
    }
}
BENCHMARK(BM_key_without_history)->Arg(0)->Arg(1);

// The same key with its step.
void BM_key_with_history(benchmark::State &state) {
    song(state.range(0));
    uint8_t n = 0;
    for (auto _ : state) {
        history_begin("note entry", HistoryScope::main);
        work_pattern[5][5].note = static_cast<uint8_t>(1 + n++ % 95);
        history_end();
        song_changes_check();
    }
    per_step(state);
}
BENCHMARK(BM_key_with_history)->Arg(0)->Arg(1);

// A step alone: one cell, a whole pattern transposed, and a whole-song step that changes
// every pattern (a load).
void BM_step_note(benchmark::State &state) {
    song(state.range(0));
    uint8_t n = 0;
    for (auto _ : state) {
        history_begin("note entry", HistoryScope::main);
        work_pattern[5][5].note = static_cast<uint8_t>(1 + n++ % 95);
        history_end();
    }
    per_step(state);
}
BENCHMARK(BM_step_note)->Arg(0)->Arg(1);

void BM_step_transpose_pattern(benchmark::State &state) {
    song(state.range(0));
    for (auto &row : work_pattern)
        for (auto &cell : row) cell.note = 40;
    int delta = 1;
    for (auto _ : state) {
        history_begin("transpose pattern up", HistoryScope::main);
        for (auto &row : work_pattern)
            for (auto &cell : row) cell.note = static_cast<uint8_t>(cell.note + delta);
        delta = -delta;
        history_end();
    }
    per_step(state);
}
BENCHMARK(BM_step_transpose_pattern)->Arg(0)->Arg(1);

void BM_step_whole_song(benchmark::State &state) {
    song(1);
    uint8_t n = 0;
    for (auto _ : state) {
        history_begin_song("load song");
        ++n;
        for (int t = 0; t < 64; ++t)
            for (auto &row : t == Current_pattern ? work_pattern : *patterns[t]) row[0].note = n;
        history_end();
    }
    per_step(state);
}
BENCHMARK(BM_step_whole_song);

void BM_undo_redo_note(benchmark::State &state) {
    song(state.range(0));
    history_begin("note entry", HistoryScope::main);
    work_pattern[5][5].note = 60;
    history_end();
    HistoryEntry e;
    for (auto _ : state) {
        history_undo(e);
        history_redo(e);
    }
}
BENCHMARK(BM_undo_redo_note)->Arg(0)->Arg(1);

// What the history holds after 1000 steps of one kind on the full song.
void BM_memory_1000_steps(benchmark::State &state) {
    for (auto _ : state) {
        song(1);
        for (int n = 0; n < 1000; ++n) {
            switch (state.range(0)) {
            case 0: // note entries
                history_begin("note entry", HistoryScope::main);
                work_pattern[n % 64][n % 9].note =
                    static_cast<uint8_t>(1 + work_pattern[n % 64][n % 9].note % 95);
                break;
            case 1: // transposes of the whole pattern
                history_begin("transpose pattern up", HistoryScope::main);
                for (auto &row : work_pattern)
                    for (auto &cell : row)
                        cell.note = static_cast<uint8_t>(1 + (cell.note + 1) % 96);
                break;
            default: // loads that change every cell of the song
                history_begin_song("load song");
                for (int t = 0; t < 64; ++t) {
                    pattern &p = t == Current_pattern ? work_pattern : *patterns[t];
                    for (auto &row : p)
                        for (auto &cell : row)
                            cell.note = static_cast<uint8_t>(1 + (cell.note + 1) % 96);
                }
                break;
            }
            history_end();
        }
    }
    state.counters["steps"] = static_cast<double>(history_undo_steps());
    state.counters["MB"] = static_cast<double>(history_bytes()) / (1 << 20);
}
BENCHMARK(BM_memory_1000_steps)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
