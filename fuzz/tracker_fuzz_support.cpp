/*
 * Gives the song fuzz targets a known starting song, a check of its structure and a release that
 * looks for leaks. A target calls fuzz_fresh_song first, which starts the headless machine once
 * per process and rebuilds the song for each input. fuzz_release_song comes last, since it
 * compares the free heap with the figure the fresh start stored in heap_before.
 */
#include "tracker_fuzz_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>

#include "engine/chip_driver.h"
#include "engine/song_model.h"
#include "files/pattern_store.h"
#include "platform/heap.h"
#include "platform/platform.h"

using namespace vemo;

namespace {
int64_t heap_before = 0;
} // namespace

void fuzz_fail(const char *what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    // abort raises SIGABRT, which reaches the fuzzer only because fuzz_fresh_song puts its
    // handlers back.
    std::abort();
}

void fuzz_fresh_song() {
    static bool started = false;
    if (!started) {
        PlatformOptions options;
        options.headless = true;
        options.chip_none = true;
        // The platform takes the fatal and stop signals for the program's exit chain; the
        // fuzzer's handlers go back so that a failure is reported and its input saved.
        const int signals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGINT, SIGTERM, SIGHUP};
        struct sigaction saved[std::size(signals)];
        for (size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], nullptr, &saved[i]);
        std::terminate_handler terminate = std::get_terminate();
        if (!platform_start(options)) fuzz_fail("the headless machine does not start");
        for (size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], &saved[i], nullptr);
        std::set_terminate(terminate);
        init_adlib_Tables();
        init_adlib_first();
        started = true;
    }
    for (auto &p : patterns) p = nullptr; // the blocks belong to the heap reset here
    heap_set_budget(kDefaultHeapBudget);
    // Measured before Init_Patterns, so the blocks of the starting song must be given back too.
    heap_before = heap_memavail();
    clear_instruments();
    Init_Patterns();
    Current_BPM = 125;
}

void fuzz_check_song() {
    if (PattCount < 1 || PattCount > kMaxPatterns) fuzz_fail("pattern count outside 1..64");
    for (int n = 0; n < kMaxPatterns; ++n) {
        // Blocks must fill the slots from 0 without gaps: with PattCount 3, slots 0 to 2 have one
        // and slot 3 onwards are null.
        if ((patterns[n] != nullptr) != (n < PattCount))
            fuzz_fail("pattern slots and count differ");
        if (patterns[n] == nullptr) continue;
        for (const line_type &row : *patterns[n])
            for (const data_type &c : row)
                if (c.note > 127 || c.ins > 31 || c.effect > 15 || c.p1 > 15 || c.p2 > 15)
                    fuzz_fail("a cell out of its range");
    }
}

void fuzz_release_song() {
    // Goes through every slot, whatever PattCount says, so what is still missing afterwards is
    // memory that no slot led to.
    for (int n = 0; n < kMaxPatterns; ++n) free_pattern(n);
    PattCount = 0;
    if (heap_memavail() != heap_before) fuzz_fail("heap blocks lost");
}
