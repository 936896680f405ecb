// The MIDI byte queue: a ring of bytes under one mutex, held only to copy bytes in or out, so
// that the thread that delivers MIDI (JACK's process thread among them) never waits for long.
#include "platform/midi/midi_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <mutex>

namespace {
// Everything here is guarded by `mu`. The waiting bytes are the `size` bytes from `head` on, and
// `size` never exceeds the ring's length.
struct Queue {
    std::mutex mu;
    std::array<uint8_t, kMidiQueueBytes> ring{};
    size_t head = 0; // the oldest waiting byte
    size_t size = 0;
    bool lost = false;
};

Queue &queue() {
    static Queue q;
    return q;
}

std::atomic<MidiWakeHook> g_wake_hook{nullptr};

// Made once, on first use; if that fails, the -1 stays and `wake` and `clear_wake` skip the
// descriptor.
int wake_fd() {
    static int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void wake() {
    if (int fd = wake_fd(); fd >= 0) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t n = write(fd, &one, sizeof one);
    }
    if (MidiWakeHook hook = g_wake_hook.load()) hook();
}

// One read sets the eventfd's counter back to zero however many wakes were added; at zero it
// returns at once, since the descriptor is non-blocking.
void clear_wake() {
    if (int fd = wake_fd(); fd >= 0) {
        uint64_t count = 0;
        [[maybe_unused]] ssize_t n = read(fd, &count, sizeof count);
    }
}
} // namespace

void midi_queue_push(const uint8_t *bytes, size_t count) {
    if (count == 0) return;
    Queue &q = queue();
    bool was_empty = false;
    {
        std::lock_guard<std::mutex> lock(q.mu);
        // Compares with the free space, so a huge `count` cannot overflow a sum. With 65530 bytes
        // waiting, a 6-byte message fits and a 7-byte one is dropped whole.
        if (count > q.ring.size() - q.size) {
            q.lost = true;
            return;
        }
        was_empty = q.size == 0;
        size_t at = (q.head + q.size) % q.ring.size();
        for (size_t i = 0; i < count; ++i) {
            q.ring[at] = bytes[i];
            at = at + 1 == q.ring.size() ? 0 : at + 1;
        }
        q.size += count;
    }
    // Only the first push into an empty queue signals, as a take drains everything. The lock is
    // released by now, so the hook may itself call into the queue.
    if (was_empty) wake();
}

bool midi_queue_take(std::vector<uint8_t> &out, bool &lost) {
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mu);
    lost = q.lost;
    q.lost = false;
    if (q.size == 0) return false;
    // Cleared under the lock: a push that comes after this take finds the queue empty and signals
    // anew.
    clear_wake();
    size_t first = q.ring.size() - q.head < q.size ? q.ring.size() - q.head : q.size;
    out.insert(out.end(), q.ring.begin() + static_cast<std::ptrdiff_t>(q.head),
               q.ring.begin() + static_cast<std::ptrdiff_t>(q.head + first));
    out.insert(out.end(), q.ring.begin(),
               q.ring.begin() + static_cast<std::ptrdiff_t>(q.size - first));
    q.head = 0;
    q.size = 0;
    return true;
}

int midi_queue_wake_fd() {
    return wake_fd();
}

void midi_queue_set_wake_hook(MidiWakeHook hook) {
    g_wake_hook.store(hook);
}

void midi_queue_reset() {
    Queue &q = queue();
    std::lock_guard<std::mutex> lock(q.mu);
    q.head = 0;
    q.size = 0;
    q.lost = false;
    clear_wake();
}
