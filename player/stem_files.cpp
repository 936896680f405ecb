#include "player/stem_files.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vemoplay {

namespace {
void close_all(Stems &s) {
    for (auto &f : s.sound) {
        if (f.file != nullptr && !sound_file_close(f.file)) s.ok = false;
        f.file = nullptr;
    }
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
        bool made = offline_resampler_init(s.sound[c].resampler, rate) &&
                    replace_begin(s.file[c], s.names[c]);
        if (made) s.sound[c].file = sound_file_create_fd(s.file[c].fd, rate, flac, error);
        if (!made || s.sound[c].file == nullptr) {
            if (!made) error = "cannot write " + s.names[c];
            stems_abandon(s);
            return false;
        }
    }
    return true;
}

void split_output_stage(const int16_t *voices, int16_t mixed, int16_t *stems) {
    int sum = 0, weight = 0, loudest = 0;
    for (int c = 0; c < 9; ++c) {
        sum += voices[c];
        int w = std::abs(voices[c]);
        weight += w;
        if (w > std::abs(voices[loudest])) loudest = c;
        stems[c] = voices[c];
    }
    int correction = mixed - sum;
    // A sum the stage leaves as it is (every sum below 512 in magnitude) needs nothing; any
    // other has a weight of at least its own magnitude.
    if (correction == 0 || weight == 0) return;
    int left = correction;
    for (int c = 0; c < 9; ++c) {
        int share =
            static_cast<int>(static_cast<int64_t>(correction) * std::abs(voices[c]) / weight);
        stems[c] = static_cast<int16_t>(stems[c] + share);
        left -= share;
    }
    stems[loudest] = static_cast<int16_t>(stems[loudest] + left);
}

void stems_add(Stems &s, const int16_t *mixed, const int16_t *voices, size_t n) {
    static thread_local std::vector<int16_t> lanes[9];
    for (auto &l : lanes) l.resize(n);
    int16_t split[9];
    for (size_t k = 0; k < n; ++k) {
        split_output_stage(voices + 9 * k, mixed[k], split);
        for (int c = 0; c < 9; ++c) {
            lanes[c][k] = split[c];
            if (split[c] != 0) s.sounded[c] = true;
        }
    }
    for (int c = 0; c < 9; ++c) resampled_file_add(s.sound[c], lanes[c].data(), n);
}

bool stems_finish(Stems &s, int64_t length, std::string &error) {
    for (auto &f : s.sound)
        if (!resampled_file_finish(f, length)) s.ok = false;
    for (int c = 0; c < 9 && s.ok; ++c)
        if (s.sounded[c] && !replace_commit(s.file[c])) s.ok = false;
    if (!s.ok) error = "writing the stems failed";
    stems_abandon(s);
    return s.ok;
}

void stems_abandon(Stems &s) {
    close_all(s);
    for (auto &f : s.file) replace_abandon(f);
}

} // namespace vemoplay
