#include "player/stem_files.h"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "player/stem_split.h"

namespace vemoplay {

namespace {
void close_all(Stems &s) {
    for (auto &w : s.writer) {
        if (w != nullptr && !sound_writer_finish(w, 0)) s.ok = false;
        w = nullptr;
    }
}

void start_splitter(Stems &s);

// The cores this process may run on (its affinity), less the render's own: 1..9 writers.
int writer_count() {
    cpu_set_t set;
    int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
    return std::clamp(cores - 1, 1, 9);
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
    s.writers = s.threads ? writer_count() : 1;
    for (int c = 0; c < 9; ++c) {
        s.names[c] = stem_file_name(dir, song_file, c, flac);
        OfflineResampler resampler;
        SoundFile *file = nullptr;
        if (!offline_resampler_init(resampler, rate)) {
            error = "no stems at " + std::to_string(rate) + " Hz";
        } else if (!replace_begin(s.file[c], s.names[c],
                                  replace_exact_name | replace_wait_for_reader)) {
            error = "cannot write " + s.names[c] + ": " + replace_error_text(s.file[c].error);
        } else {
            std::string why;
            file = sound_file_create_fd(s.file[c].fd, rate, flac, why);
            if (file == nullptr) error = "cannot write " + s.names[c] + ": " + why;
        }
        if (file == nullptr) {
            stems_abandon(s);
            return false;
        }
        if (c < s.writers)
            s.writer[c] = sound_writer_start(file, std::move(resampler), s.fade, s.threads);
        else
            sound_writer_add_file(s.writer[c % s.writers], file, std::move(resampler), s.fade);
    }
    start_splitter(s);
    return true;
}

namespace {
// Blocks waiting for the splitter at most (memory stays flat).
constexpr size_t kMaxPending = 4;
} // namespace

struct StemSplitter {
    std::mutex mu;
    std::condition_variable wake, room;
    std::deque<std::pair<std::vector<int16_t>, std::vector<int16_t>>> pending; // mixed, voices
    std::vector<std::pair<std::vector<int16_t>, std::vector<int16_t>>> spare;
    bool closing = false;
    std::thread thread;
};

namespace {
// Splits a block of the render's output (mixed[k], voices[c * kStemsStride + k]) into the
// voices, in place, and hands them to their writers (the splitter's thread, or the render's).
void split_block(Stems &s, const int16_t *mixed, int16_t *voices, size_t n) {
    int16_t *lane[9];
    for (int c = 0; c < 9; ++c) lane[c] = voices + size_t(c) * kStemsStride;
    split_voices(lane, mixed, n, s.sounded);
    for (int w = 0; w < s.writers; ++w) {
        const int16_t *streams[9];
        int files = 0;
        for (int c = w; c < 9; c += s.writers) streams[files++] = lane[c];
        sound_writer_add_streams(s.writer[w], streams, n);
    }
}

void run_splitter(Stems &s) {
    pthread_setname_np(pthread_self(), "vemoplay-stems");
    StemSplitter &t = *s.splitter;
    std::unique_lock<std::mutex> lock(t.mu);
    for (;;) {
        t.wake.wait(lock, [&] { return !t.pending.empty() || t.closing; });
        if (t.pending.empty()) return;
        auto block = std::move(t.pending.front());
        t.pending.pop_front();
        lock.unlock();
        split_block(s, block.first.data(), block.second.data(), block.first.size());
        lock.lock();
        t.spare.push_back(std::move(block));
        t.room.notify_one();
    }
}

void start_splitter(Stems &s) {
    if (!s.threads) return;
    s.splitter = new StemSplitter;
    try {
        s.splitter->thread = std::thread(run_splitter, std::ref(s));
    } catch (const std::system_error &) {
        delete s.splitter; // no thread to be had: the render's thread splits
        s.splitter = nullptr;
    }
}

// The render's output gathered so far goes on: to the splitter, or split here.
void pass_on(Stems &s) {
    if (s.mixed.empty()) return;
    if (s.splitter == nullptr) {
        split_block(s, s.mixed.data(), s.voices.data(), s.mixed.size());
        s.mixed.clear();
        return;
    }
    StemSplitter &t = *s.splitter;
    std::unique_lock<std::mutex> lock(t.mu);
    t.room.wait(lock, [&] { return t.pending.size() < kMaxPending; });
    std::pair<std::vector<int16_t>, std::vector<int16_t>> block;
    if (!t.spare.empty()) {
        block = std::move(t.spare.back());
        t.spare.pop_back();
    }
    std::swap(block.first, s.mixed);
    std::swap(block.second, s.voices);
    s.mixed.clear();
    t.pending.push_back(std::move(block));
    t.wake.notify_one();
}

// Waits for the splitter to split everything it was given, and ends it.
void stop_splitter(Stems &s) {
    if (s.splitter == nullptr) return;
    {
        std::lock_guard<std::mutex> lock(s.splitter->mu);
        s.splitter->closing = true;
    }
    s.splitter->wake.notify_one();
    s.splitter->thread.join();
    delete s.splitter;
    s.splitter = nullptr;
}
} // namespace

int16_t *stems_voices(Stems &s, size_t n) {
    if (s.mixed.size() + n > kStemsStride) pass_on(s);
    s.voices.resize(9 * kStemsStride);
    return s.voices.data() + s.mixed.size();
}

void stems_add(Stems &s, const int16_t *mixed, size_t n) {
    for (SoundWriter *w : s.writer)
        if (w != nullptr && sound_writer_failed(w)) s.ok = false; // the render may stop
    s.mixed.insert(s.mixed.end(), mixed, mixed + n);
    if (s.mixed.size() >= kHandOver) pass_on(s);
}

bool stems_finish(Stems &s, int64_t length, std::string &error) {
    if (s.writer[0] != nullptr) pass_on(s);
    stop_splitter(s);
    for (SoundWriter *w : s.writer)
        if (w != nullptr) sound_writer_end(w, length);
    for (int w = 0; w < 9; ++w) {
        std::string why;
        int failed = 0;
        if (s.writer[w] != nullptr && !sound_writer_finish(s.writer[w], length, &why, &failed) &&
            s.ok) {
            s.ok = false;
            error = "cannot write " + s.names[w + failed * s.writers] + ": " + why;
        }
        s.writer[w] = nullptr;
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
    stop_splitter(s);
    close_all(s);
    for (auto &f : s.file) replace_abandon(f);
}

} // namespace vemoplay
