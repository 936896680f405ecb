// The accounting heap. Placement is simulated on a line of `budget` bytes with first fit and
// 8-byte granularity, so fragmentation shows in MaxAvail as on the PC; each block's storage
// is a separate allocation of its own, so memory checkers see every block's bounds.
#include "platform/heap.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {
struct Placed {
    int64_t offset;
    int64_t size;
};
int64_t g_budget = kDefaultHeapBudget;
std::map<int64_t, int64_t> g_free; // offset -> size, never two adjacent
// Never destroyed: blocks the program still holds at exit stay reachable through it (a memory
// checker would otherwise report them once the table was gone).
std::unordered_map<void *, Placed> &g_used = *new std::unordered_map<void *, Placed>;

int64_t rounded(size_t size) {
    int64_t s = static_cast<int64_t>(size);
    if (s <= 0) s = 8;
    return (s + 7) & ~int64_t(7);
}

void release_all() {
    for (auto &[block, placed] : g_used) std::free(block);
    g_used.clear();
}
} // namespace

void heap_set_budget(int64_t bytes) {
    release_all();
    if (bytes < 0) bytes = 0;
    g_budget = bytes & ~int64_t(7);
    g_free.clear();
    if (g_budget > 0) g_free[0] = g_budget;
}

void *heap_alloc(size_t size) {
    if (g_free.empty() && g_used.empty() && g_budget > 0) g_free[0] = g_budget;
    if (size > static_cast<size_t>(INT64_MAX / 2)) return nullptr;
    int64_t need = rounded(size);
    for (auto it = g_free.begin(); it != g_free.end(); ++it) {
        if (it->second < need) continue;
        int64_t offset = it->first;
        int64_t rest = it->second - need;
        g_free.erase(it);
        if (rest > 0) g_free[offset + need] = rest;
        void *block = std::calloc(1, static_cast<size_t>(need));
        if (!block) {
            g_free[offset] = need; // give the place back; merge below keeps the map tidy
            heap_free(nullptr, 0);
            return nullptr;
        }
        g_used[block] = {offset, need};
        return block;
    }
    return nullptr;
}

void heap_free(void *block, size_t /*size*/) {
    if (block) {
        auto it = g_used.find(block);
        if (it == g_used.end()) return; // not ours, or freed already: ignore
        Placed p = it->second;
        g_used.erase(it);
        std::free(block);
        g_free[p.offset] = p.size;
    }
    // Merge neighbours.
    for (auto it = g_free.begin(); it != g_free.end();) {
        auto next = std::next(it);
        if (next != g_free.end() && it->first + it->second == next->first) {
            it->second += next->second;
            g_free.erase(next);
        } else {
            it = next;
        }
    }
}

int64_t heap_memavail() {
    if (g_free.empty() && g_used.empty()) return g_budget;
    int64_t total = 0;
    for (auto &[offset, size] : g_free) total += size;
    return total;
}

int64_t heap_maxavail() {
    if (g_free.empty() && g_used.empty()) return g_budget;
    int64_t best = 0;
    for (auto &[offset, size] : g_free)
        if (size > best) best = size;
    return best;
}
