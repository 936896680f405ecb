#include "tracker_fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "platform/heap.h"
#include "platform/platform.h"

namespace {
int64_t heap_before = 0;
} // namespace

void fuzz_fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

void fuzz_fresh_song() {
    static bool started = false;
    if (!started) {
        PlatformOptions options;
        options.headless = true;
        options.chip_none = true;
        if (!platform_start(options)) fuzz_fail("the headless machine does not start");
        init_adlib_Tables();
        init_adlib_first();
        started = true;
    }
    for (auto &p : patterns) p = nullptr; // the blocks belong to the heap reset here
    heap_set_budget(kDefaultHeapBudget);
    heap_before = heap_memavail();
    clear_instruments();
    Init_Patterns();
    Current_BPM = 125;
}

void fuzz_check_song() {
    if (PattCount < 1 || PattCount > kMaxPatterns) fuzz_fail("pattern count outside 1..64");
    for (int n = 0; n < kMaxPatterns; ++n) {
        if ((patterns[n] != nullptr) != (n < PattCount))
            fuzz_fail("pattern slots and count differ");
        if (patterns[n] == nullptr) continue;
        for (const line_type &row : *patterns[n])
            for (const data_type &c : row)
                if (c.note > 96 || c.ins > 31 || c.effect > 15 || c.p1 > 15 || c.p2 > 15)
                    fuzz_fail("a cell out of its range");
    }
}

void fuzz_release_song() {
    for (int n = 0; n < kMaxPatterns; ++n) free_pattern(n);
    PattCount = 0;
    if (heap_memavail() != heap_before) fuzz_fail("heap blocks lost");
}
