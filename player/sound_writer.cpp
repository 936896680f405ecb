#include "player/sound_writer.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>

namespace vemoplay {

namespace {
// Blocks waiting for the thread at most: the render keeps this far ahead of the file and no
// further, so memory stays flat however long the render.
constexpr size_t kMaxPending = 8;
// The thread is woken when this many are waiting and then writes them all: waking a sleeping
// thread costs more than the filter takes for a block.
constexpr size_t kWakeAt = 4;
} // namespace

struct SoundWriter {
    ResampledFile sound; // the thread's alone while it runs
    // Shared with the thread, under `mu`.
    std::mutex mu;
    std::condition_variable wake; // kWakeAt blocks are waiting, or the render has ended
    std::condition_variable room; // the thread has taken a block
    std::deque<std::vector<int16_t>> pending;
    std::vector<std::vector<int16_t>> spare;
    bool closing = false;
    int64_t frames = -1; // the length to end the file at, once closing (-1: not yet known)
    bool ok = true;      // the file's end, written by the thread
    std::atomic<bool> failed{false}; // a write of the file failed: the render may stop
    std::thread thread;
    bool threaded = false;
    bool tried_thread = false;
};

namespace {
void write_block(SoundWriter &w, const int16_t *samples, size_t n) {
    resampled_file_add(w.sound, samples, n);
    if (!w.sound.ok) w.failed = true;
}

void run(SoundWriter &w) {
    pthread_setname_np(pthread_self(), "vemoplay-wav"); // as tools such as top and perf show it
    std::unique_lock<std::mutex> lock(w.mu);
    for (;;) {
        w.wake.wait(lock, [&] { return w.pending.size() >= kWakeAt || w.closing; });
        if (w.pending.empty()) {
            // Ended, and everything is written: the file's end too, on this thread.
            int64_t frames = w.frames;
            lock.unlock();
            w.ok = resampled_file_finish(w.sound, frames);
            return;
        }
        while (!w.pending.empty()) {
            std::vector<int16_t> block = std::move(w.pending.front());
            w.pending.pop_front();
            lock.unlock();
            write_block(w, block.data(), block.size());
            lock.lock();
            w.spare.push_back(std::move(block));
            w.room.notify_one();
        }
    }
}

// Starts the thread, at the first block.
void start_thread(SoundWriter &w) {
    if (w.tried_thread) return;
    w.tried_thread = true;
    try {
        w.thread = std::thread(run, std::ref(w));
        w.threaded = true;
    } catch (const std::system_error &) {
        w.threaded = false; // no thread to be had: the blocks are written as they come
    }
}
} // namespace

SoundWriter *sound_writer_start(SoundFile *file, OfflineResampler &&resampler, int64_t fade) {
    auto *w = new SoundWriter;
    w->sound.file = file;
    w->sound.resampler = std::move(resampler);
    w->sound.fade = fade;
    return w;
}

void sound_writer_add(SoundWriter *w, const int16_t *samples, size_t n) {
    start_thread(*w);
    if (!w->threaded) {
        write_block(*w, samples, n);
        return;
    }
    std::unique_lock<std::mutex> lock(w->mu);
    w->room.wait(lock, [&] { return w->pending.size() < kMaxPending; });
    std::vector<int16_t> block;
    if (!w->spare.empty()) {
        block = std::move(w->spare.back());
        w->spare.pop_back();
    }
    block.assign(samples, samples + n);
    w->pending.push_back(std::move(block));
    if (w->pending.size() >= kWakeAt) w->wake.notify_one();
}

bool sound_writer_failed(const SoundWriter *w) {
    return w->failed;
}

bool sound_writer_finish(SoundWriter *w, int64_t frames, std::string *error) {
    bool ok;
    if (w->threaded) {
        {
            std::lock_guard<std::mutex> lock(w->mu);
            w->closing = true;
            w->frames = frames;
        }
        w->wake.notify_one();
        w->thread.join();
        ok = w->ok;
    } else {
        ok = resampled_file_finish(w->sound, frames);
    }
    if (!ok && error != nullptr) *error = w->sound.error;
    delete w;
    return ok;
}

} // namespace vemoplay
