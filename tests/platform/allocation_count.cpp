/*
 * Replaces the global operator new and delete with malloc and free, counting allocations from all
 * threads while the flag is up.
 */
#include "tests/platform/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
} // namespace

void allocation_count_begin() {
    g_allocations = 0;
    g_counting = true;
}

int allocation_count_end() {
    g_counting = false;
    return g_allocations;
}

void *operator new(size_t n) {
    if (g_counting) g_allocations++;
    // malloc(0) may return null, which would throw here, so a request for 0 bytes asks for 1.
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void *p) noexcept {
    std::free(p);
}

void operator delete(void *p, size_t) noexcept {
    std::free(p);
}
