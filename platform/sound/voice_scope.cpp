// The voices' recent output between the audio thread and the window (voice_scope.h).
#include "platform/sound/voice_scope.h"

#include <algorithm>
#include <atomic>

namespace {
constexpr size_t kMask = kVoiceScopeRing - 1;
static_assert((kVoiceScopeRing & kMask) == 0, "the ring's size is a power of two");

struct VoiceRings {
    std::atomic<bool> wanted{false};
    std::atomic<uint64_t> written{0};
    // The count the block being written ends at, stored before its samples: a reader that has
    // seen one of them sees this too, and knows what may have been overwritten.
    std::atomic<uint64_t> reserved{0};
    // Samples stored with release and loaded with acquire (plain moves on x86): no data race
    // for the reader that meets a sample while it is written, and a sample seen orders the
    // `reserved` of its block before what the reader does next.
    std::atomic<int16_t> ring[9][kVoiceScopeRing];
    // Per voice: the count written up to its last sample other than 0 (a reader skips a voice
    // silent all through the stretch it reads).
    std::atomic<uint64_t> sounded_until[9];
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
    g_rings.reserved.store(at + n, std::memory_order_relaxed);
    // In at most two runs up to the ring's end, voice by voice.
    for (size_t done = 0; done < n;) {
        size_t i = size_t(at + done) & kMask, run = std::min(n - done, kVoiceScopeRing - i);
        for (int c = 0; c < 9; ++c) {
            const int16_t *v = voices + 9 * done + size_t(c);
            std::atomic<int16_t> *r = g_rings.ring[c] + i;
            size_t last = 0; // 1 + the last sample of the run other than 0
            for (size_t k = 0; k < run; ++k) {
                int16_t s = v[9 * k];
                r[k].store(s, std::memory_order_release);
                if (s != 0) last = k + 1;
            }
            if (last > 0)
                g_rings.sounded_until[c].store(at + done + last, std::memory_order_relaxed);
        }
        done += run;
    }
    g_rings.written.store(at + n, std::memory_order_release);
}

void voice_scope_clear() {
    for (auto &voice : g_rings.ring)
        for (auto &s : voice) s.store(0, std::memory_order_relaxed);
    for (auto &u : g_rings.sounded_until) u.store(0, std::memory_order_relaxed);
    g_rings.reserved.store(0, std::memory_order_relaxed);
    g_rings.written.store(0, std::memory_order_release);
}

uint64_t voice_scope_written() {
    return g_rings.written.load(std::memory_order_acquire);
}

uint64_t voice_scope_latest(int16_t *out, size_t n, uint16_t *silent) {
    if (n > kVoiceScopeRing / 2) n = kVoiceScopeRing / 2;
    uint64_t end = 0;
    // The writer would have to write half the ring (41 ms) during one copy to spoil it twice.
    for (int attempt = 0; attempt < 4; ++attempt) {
        end = g_rings.written.load(std::memory_order_acquire);
        uint64_t from = end - n; // wraps below 0: those samples are the cleared ring's zeros
        uint16_t quiet = 0;
        for (int c = 0; c < 9; ++c) {
            int16_t *o = out + size_t(c) * n;
            uint64_t until = g_rings.sounded_until[c].load(std::memory_order_relaxed);
            if (end >= n && until <= from) { // nothing but 0 in the stretch
                std::fill(o, o + n, int16_t(0));
                quiet = uint16_t(quiet | 1u << c);
                continue;
            }
            for (size_t done = 0; done < n;) {
                size_t i = size_t(from + done) & kMask,
                       run = std::min(n - done, kVoiceScopeRing - i);
                const std::atomic<int16_t> *r = g_rings.ring[c] + i;
                for (size_t k = 0; k < run; ++k) o[done + k] = r[k].load(std::memory_order_acquire);
                done += run;
            }
        }
        if (silent) *silent = quiet;
        // Every sample copied was written by a block that ends at or before this.
        uint64_t now = g_rings.reserved.load(std::memory_order_acquire);
        if (now - from <= kVoiceScopeRing) break;
    }
    return end;
}
