#include "player/stem_files.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "player/stem_split.h"

namespace vemoplay {

namespace {
// Blocks between the render and the file furthest behind, at most (memory stays flat).
constexpr int64_t kMaxBlocks = 8;
// A thread writes up to this many of a voice's blocks at once: fewer wake-ups and hand-overs.
constexpr int64_t kTake = 4;

// The cores this process may run on (its affinity), less the render's own: 1..9 threads.
int thread_count() {
    cpu_set_t set;
    int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    return std::clamp(cores - 1, 1, 9);
}

struct Block {
    std::vector<int16_t> mixed, voices; // the render's output, voices[c * kStemsStride + k]
};
} // namespace

// Blocks are numbered from 0 as the render hands them over; block b is in slot[b % kMaxBlocks]
// from its hand-over until every voice has written it. Everything here is under `mu`, except
// the contents of the blocks and the voices' files, which are the thread's that took them: a
// block from its hand-over until it is split, then every voice's until all have written it;
// a voice's file while it is `busy`.
struct StemWork {
    std::mutex mu;
    std::condition_variable task; // there may be work to take, or the render has ended
    std::condition_variable room; // a slot was freed
    Block slot[kMaxBlocks];
    int64_t handed = 0; // blocks handed over
    int64_t split = 0;  // of which split into the voices
    bool splitting = false;
    int64_t freed = 0;    // blocks every voice has written
    int64_t next[9] = {}; // the next block of each voice to write
    bool busy[9] = {};
    bool ended[9] = {};              // the file has been ended (at `frames`)
    bool closing = false;            // no more blocks come
    int64_t frames = 0;              // the files' length, once closing
    std::atomic<bool> failed{false}; // a write of a file failed: the render may stop
    std::vector<std::thread> threads;
};

namespace {
// Splits the `n` samples of the render's output `mixed` into the voices, in place in their
// lanes voices[c * kStemsStride + k].
void split_block(Stems &s, const int16_t *mixed, int16_t *voices, size_t n) {
    int16_t *lane[9];
    for (int c = 0; c < 9; ++c) lane[c] = voices + size_t(c) * kStemsStride;
    split_voices(lane, mixed, n, s.sounded);
}

// Voice c's samples of a split block into its file.
void write_voice(Stems &s, int c, const int16_t *voices, size_t n) {
    resampled_file_add(s.sound[c], voices + size_t(c) * kStemsStride, n);
}

// Ends voice c's file at `frames`; the file of a voice that never sounded, which is dropped,
// gets no silence written.
void end_voice(Stems &s, int c, int64_t frames) {
    ResampledFile &f = s.sound[c];
    if (!resampled_file_finish(f, f.sounded ? frames : 0)) f.ok = false;
}

// What a thread may take next (under the lock): the split of the next block; else the voice
// furthest behind with a split block to write; else, once the render has ended, a voice's
// file to end. -1 for nothing now.
constexpr int kSplit = 9, kNothing = -1;

int pick(const StemWork &w, bool &end) {
    end = false;
    if (!w.splitting && w.split < w.handed) return kSplit;
    int v = kNothing;
    for (int c = 0; c < 9; ++c)
        if (!w.busy[c] && w.next[c] < w.split && (v == kNothing || w.next[c] < w.next[v])) v = c;
    if (v != kNothing || !w.closing || w.split < w.handed) return v;
    for (int c = 0; c < 9; ++c)
        if (!w.busy[c] && !w.ended[c] && w.next[c] == w.handed) {
            end = true;
            return c;
        }
    return kNothing;
}

bool all_ended(const StemWork &w) {
    return std::all_of(std::begin(w.ended), std::end(w.ended), [](bool e) { return e; });
}

// Takes whatever is ready next and does it (the lock released meanwhile); false when there is
// nothing to take now.
bool work_once(Stems &s, std::unique_lock<std::mutex> &lock) {
    StemWork &w = *s.work;
    bool end = false;
    int t = pick(w, end);
    if (t == kNothing) return false;
    if (t == kSplit) {
        w.splitting = true;
        Block &b = w.slot[w.split % kMaxBlocks];
        lock.unlock();
        split_block(s, b.mixed.data(), b.voices.data(), b.mixed.size());
        lock.lock();
        w.splitting = false;
        w.split++;
        w.task.notify_all(); // every voice has a block to write now
    } else if (end) {
        w.busy[t] = true;
        int64_t frames = w.frames;
        lock.unlock();
        end_voice(s, t, frames);
        if (!s.sound[t].ok) w.failed = true;
        lock.lock();
        w.busy[t] = false;
        w.ended[t] = true;
        if (all_ended(w)) w.task.notify_all();
    } else {
        w.busy[t] = true;
        int64_t from = w.next[t], to = std::min(w.split, from + kTake);
        lock.unlock();
        for (int64_t b = from; b < to; ++b) {
            const Block &block = w.slot[b % kMaxBlocks];
            write_voice(s, t, block.voices.data(), block.mixed.size());
        }
        if (!s.sound[t].ok) w.failed = true;
        lock.lock();
        w.busy[t] = false;
        w.next[t] = to;
        int64_t freed = *std::min_element(std::begin(w.next), std::end(w.next));
        if (freed > w.freed) {
            w.freed = freed;
            w.room.notify_one();
        }
        if (w.closing) w.task.notify_all(); // its file may be ended now, by any thread
    }
    return true;
}

void run_worker(Stems &s) {
    pthread_setname_np(pthread_self(), "vemoplay-stems");
    StemWork &w = *s.work;
    std::unique_lock<std::mutex> lock(w.mu);
    while (!all_ended(w))
        if (!work_once(s, lock)) w.task.wait(lock);
}

void start_work(Stems &s) {
    if (!s.threads) return;
    s.work = new StemWork;
    int threads = thread_count();
    for (int i = 0; i < threads; ++i) {
        try {
            s.work->threads.emplace_back(run_worker, std::ref(s));
        } catch (const std::system_error &) {
            break;
        }
    }
    if (s.work->threads.empty()) { // no thread to be had: the render's thread does it all
        delete s.work;
        s.work = nullptr;
    }
}

// Waits for the threads to write and end every file (at `frames`), and ends them.
void stop_work(Stems &s, int64_t frames) {
    if (s.work == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(s.work->mu);
        s.work->closing = true;
        s.work->frames = frames;
    }
    s.work->task.notify_all();
    for (std::thread &t : s.work->threads) t.join();
    if (s.work->failed) s.ok = false;
    delete s.work;
    s.work = nullptr;
}

// The render's output gathered so far goes on: to the threads, or split and written here.
void pass_on(Stems &s) {
    if (s.mixed.empty()) return;
    if (s.work == nullptr) {
        split_block(s, s.mixed.data(), s.voices.data(), s.mixed.size());
        for (int c = 0; c < 9; ++c) write_voice(s, c, s.voices.data(), s.mixed.size());
        s.mixed.clear();
        return;
    }
    StemWork &w = *s.work;
    std::unique_lock<std::mutex> lock(w.mu);
    // While every slot is taken, the render's thread lends a hand rather than wait.
    while (w.handed - w.freed >= kMaxBlocks)
        if (!work_once(s, lock)) w.room.wait(lock);
    Block &b = w.slot[w.handed % kMaxBlocks];
    std::swap(b.mixed, s.mixed);
    std::swap(b.voices, s.voices);
    s.mixed.clear();
    w.handed++;
    w.task.notify_one();
}
} // namespace

std::string stem_file_name(const std::string &dir, const std::string &song_file, int c, bool flac) {
    std::string name = std::filesystem::path(song_file).stem().string();
    name += "-voice" + std::to_string(c + 1) + (flac ? ".flac" : ".wav");
    return (std::filesystem::path(dir) / name).string();
}

bool stems_begin(Stems &s, const std::string &dir, const std::string &song_file, int rate,
                 bool flac, std::string &error) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            error = "cannot make the folder " + dir + ": " + ec.message();
            return false;
        }
    }
    for (int c = 0; c < 9; ++c) {
        s.names[c] = stem_file_name(dir, song_file, c, flac);
        ResampledFile &f = s.sound[c];
        f.fade = s.fade;
        if (!offline_resampler_init(f.resampler, rate)) {
            error = "no stems at " + std::to_string(rate) + " Hz";
        } else if (!replace_begin(s.file[c], s.names[c],
                                  replace_exact_name | replace_wait_for_reader)) {
            error = "cannot write " + s.names[c] + ": " + replace_error_text(s.file[c].error);
        } else {
            std::string why;
            f.file = sound_file_create_fd(s.file[c].fd, rate, flac, why);
            if (f.file == nullptr) error = "cannot write " + s.names[c] + ": " + why;
        }
        if (f.file == nullptr) {
            stems_abandon(s);
            return false;
        }
    }
    start_work(s);
    return true;
}

int16_t *stems_voices(Stems &s, size_t n) {
    if (s.mixed.size() + n > kStemsStride) pass_on(s);
    s.voices.resize(9 * kStemsStride);
    return s.voices.data() + s.mixed.size();
}

void stems_add(Stems &s, const int16_t *mixed, size_t n) {
    if (s.work != nullptr ? s.work->failed.load()
                          : std::any_of(std::begin(s.sound), std::end(s.sound),
                                        [](const ResampledFile &f) { return !f.ok; }))
        s.ok = false; // the render may stop
    s.mixed.insert(s.mixed.end(), mixed, mixed + n);
    if (s.mixed.size() >= kHandOver) pass_on(s);
}

bool stems_finish(Stems &s, int64_t length, std::string &error) {
    pass_on(s);
    if (s.work != nullptr) {
        stop_work(s, length);
    } else {
        for (int c = 0; c < 9; ++c) {
            end_voice(s, c, length);
            if (!s.sound[c].ok) s.ok = false;
        }
    }
    for (int c = 0; c < 9; ++c)
        if (!s.sound[c].ok) {
            error = "cannot write " + s.names[c] + ": " + s.sound[c].error;
            break;
        }
    // A voice that never sounded gets no file.
    for (int c = 0; c < 9; ++c)
        if (!s.sounded[c]) replace_abandon(s.file[c]);
    if (!s.ok) {
        stems_abandon(s);
        return false;
    }
    // The stems' data goes to the disk now, each file on a thread of its own, so that the
    // render's sync of every file before it puts them in place (replace_sync) finds nothing
    // left to wait for: the nine do not wait for the disk one after the other.
    std::vector<std::thread> syncs;
    for (const FileReplacement &f : s.file) {
        if (f.fd < 0) continue;
        try {
            syncs.emplace_back([fd = f.fd] { fdatasync(fd); });
        } catch (const std::system_error &) { // no thread: replace_sync does it
        }
    }
    for (std::thread &t : syncs) t.join();
    return true;
}

void stems_abandon(Stems &s) {
    stop_work(s, 0);
    for (ResampledFile &f : s.sound)
        if (f.file != nullptr) {
            sound_file_close(f.file);
            f.file = nullptr;
        }
    for (auto &f : s.file) replace_abandon(f);
}

} // namespace vemoplay
