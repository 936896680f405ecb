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
// Blocks waiting for the thread at most: the render keeps this far ahead of the files and no
// further, so memory stays flat however long the render.
constexpr size_t kMaxPending = 8;
// The thread is woken when this many are waiting and then writes them all: waking a sleeping
// thread costs more than the filter takes for a block.
constexpr size_t kWakeAt = 4;
} // namespace

struct SoundWriter {
    std::vector<ResampledFile> sound; // the thread's alone while it runs
    // Shared with the thread, under `mu`. A block holds each file's samples in turn.
    std::mutex mu;
    std::condition_variable wake; // kWakeAt blocks are waiting, or the render has ended
    std::condition_variable room; // the thread has taken a block
    std::deque<std::vector<int16_t>> pending;
    std::vector<std::vector<int16_t>> spare;
    bool closing = false;
    int64_t frames = -1; // the length to end the files at, once closing (-1: not yet known)
    bool ok = true;      // the files' end, written by the thread
    std::atomic<bool> failed{false}; // a write of a file failed: the render may stop
    std::thread thread;
    bool threaded = false;
    bool wanted_thread = true;
};

namespace {
void write_block(SoundWriter &w, const std::vector<int16_t> &block) {
    size_t n = block.size() / w.sound.size();
    for (size_t f = 0; f < w.sound.size(); f++) {
        resampled_file_add(w.sound[f], block.data() + f * n, n);
        if (!w.sound[f].ok) w.failed = true;
    }
}

bool finish_files(SoundWriter &w, int64_t frames) {
    bool ok = true;
    for (ResampledFile &f : w.sound)
        if (!resampled_file_finish(f, frames)) ok = false;
    return ok;
}

void run(SoundWriter &w) {
    pthread_setname_np(pthread_self(), "vemoplay-wav"); // as tools such as top and perf show it
    std::unique_lock<std::mutex> lock(w.mu);
    for (;;) {
        w.wake.wait(lock, [&] { return w.pending.size() >= kWakeAt || w.closing; });
        if (w.pending.empty()) {
            // Ended, and everything is written: the files' end too, on this thread, so that
            // several writers end at once.
            int64_t frames = w.frames;
            lock.unlock();
            w.ok = finish_files(w, frames);
            return;
        }
        while (!w.pending.empty()) {
            std::vector<int16_t> block = std::move(w.pending.front());
            w.pending.pop_front();
            lock.unlock();
            write_block(w, block);
            lock.lock();
            w.spare.push_back(std::move(block));
            w.room.notify_one();
        }
    }
}

// Starts the thread, at the first block (when every file is known).
void start_thread(SoundWriter &w) {
    if (!w.wanted_thread || w.threaded) return;
    w.wanted_thread = false;
    try {
        w.thread = std::thread(run, std::ref(w));
        w.threaded = true;
    } catch (const std::system_error &) {
        w.threaded = false; // no thread to be had: the blocks are written as they come
    }
}

// Queues a block of `n` samples of every file: streams[f], or samples for a single file.
void queue(SoundWriter *w, const int16_t *const *streams, size_t n) {
    start_thread(*w);
    if (!w->threaded) {
        for (size_t f = 0; f < w->sound.size(); f++) {
            resampled_file_add(w->sound[f], streams[f], n);
            if (!w->sound[f].ok) w->failed = true;
        }
        return;
    }
    std::unique_lock<std::mutex> lock(w->mu);
    w->room.wait(lock, [&] { return w->pending.size() < kMaxPending; });
    std::vector<int16_t> block;
    if (!w->spare.empty()) {
        block = std::move(w->spare.back());
        w->spare.pop_back();
    }
    block.clear();
    for (size_t f = 0; f < w->sound.size(); f++)
        block.insert(block.end(), streams[f], streams[f] + n);
    w->pending.push_back(std::move(block));
    if (w->pending.size() >= kWakeAt) w->wake.notify_one();
}
} // namespace

SoundWriter *sound_writer_start(SoundFile *file, OfflineResampler &&resampler, int64_t fade,
                                bool thread) {
    auto *w = new SoundWriter;
    w->wanted_thread = thread;
    sound_writer_add_file(w, file, std::move(resampler), fade);
    return w;
}

void sound_writer_add_file(SoundWriter *w, SoundFile *file, OfflineResampler &&resampler,
                           int64_t fade) {
    ResampledFile f;
    f.file = file;
    f.resampler = std::move(resampler);
    f.fade = fade;
    w->sound.push_back(std::move(f));
}

void sound_writer_add(SoundWriter *w, const int16_t *samples, size_t n) {
    queue(w, &samples, n);
}

void sound_writer_add_streams(SoundWriter *w, const int16_t *const *streams, size_t n) {
    queue(w, streams, n);
}

bool sound_writer_failed(const SoundWriter *w) {
    return w->failed;
}

void sound_writer_end(SoundWriter *w, int64_t frames) {
    if (!w->threaded) return;
    {
        std::lock_guard<std::mutex> lock(w->mu);
        if (w->closing) return;
        w->closing = true;
        w->frames = frames;
    }
    w->wake.notify_one();
}

bool sound_writer_finish(SoundWriter *w, int64_t frames, std::string *error, int *failed) {
    bool ok;
    if (w->threaded) {
        sound_writer_end(w, frames);
        w->thread.join();
        ok = w->ok;
    } else {
        ok = finish_files(*w, frames);
    }
    for (size_t f = 0; f < w->sound.size() && !ok; f++)
        if (!w->sound[f].ok) {
            if (error != nullptr) *error = w->sound[f].error;
            if (failed != nullptr) *failed = int(f);
            break;
        }
    delete w;
    return ok;
}

} // namespace vemoplay
