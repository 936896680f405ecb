// The voices' recent output between the audio thread and the window (voice_scope.h).
#include "platform/sound/voice_scope.h"

#include <atomic>

namespace {
constexpr size_t kMask = kVoiceScopeRing - 1;
static_assert((kVoiceScopeRing & kMask) == 0, "the ring's size is a power of two");

struct VoiceRings {
    std::atomic<bool> wanted{false};
    std::atomic<uint64_t> written{0};
    // Relaxed atomics: plain loads and stores on the machine, and no data race for the reader
    // that meets a sample while it is written (the count tells it to copy again).
    std::atomic<int16_t> ring[9][kVoiceScopeRing];
};
VoiceRings g_rings;
} // namespace

void voice_scope_want(bool wanted) {
    g_rings.wanted.store(wanted, std::memory_order_relaxed);
}

bool voice_scope_wanted() {
    return g_rings.wanted.load(std::memory_order_relaxed);
}

void voice_scope_add(const int16_t *voices, size_t n) {
    uint64_t at = g_rings.written.load(std::memory_order_relaxed);
    // Only the last ring's worth can be kept.
    if (n > kVoiceScopeRing) {
        voices += 9 * (n - kVoiceScopeRing);
        at += n - kVoiceScopeRing;
        n = kVoiceScopeRing;
    }
    for (size_t k = 0; k < n; ++k) {
        size_t i = size_t(at + k) & kMask;
        for (int c = 0; c < 9; ++c)
            g_rings.ring[c][i].store(voices[9 * k + size_t(c)], std::memory_order_relaxed);
    }
    g_rings.written.store(at + n, std::memory_order_release);
}

void voice_scope_clear() {
    for (auto &voice : g_rings.ring)
        for (auto &s : voice) s.store(0, std::memory_order_relaxed);
    g_rings.written.store(0, std::memory_order_release);
}

uint64_t voice_scope_written() {
    return g_rings.written.load(std::memory_order_acquire);
}

uint64_t voice_scope_latest(int16_t *out, size_t n) {
    if (n > kVoiceScopeRing / 2) n = kVoiceScopeRing / 2;
    uint64_t end = 0;
    // The writer would have to write half the ring (41 ms) during one copy to spoil it twice.
    for (int attempt = 0; attempt < 4; ++attempt) {
        end = g_rings.written.load(std::memory_order_acquire);
        uint64_t from = end - n; // wraps below 0: those samples are the cleared ring's zeros
        for (int c = 0; c < 9; ++c)
            for (size_t k = 0; k < n; ++k)
                out[size_t(c) * n + k] =
                    g_rings.ring[c][size_t(from + k) & kMask].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        uint64_t now = g_rings.written.load(std::memory_order_relaxed);
        if (now - from <= kVoiceScopeRing) break;
    }
    return end;
}
