#include "platform/sound/resampled_file.h"

#include <algorithm>

namespace {
constexpr size_t kPull = 8192;

// Pulls what the resampler can give (at most `max`) into the file.
void drain(ResampledFile &f, size_t max) {
    f.out.resize(kPull);
    while (max > 0) {
        size_t got = resampler_pull(f.resampler, f.out.data(), std::min(max, f.out.size()));
        if (got == 0) break;
        if (!sound_file_write(f.file, f.out.data(), got)) f.ok = false;
        f.written += static_cast<int64_t>(got);
        max -= got;
    }
}
} // namespace

void resampled_file_add(ResampledFile &f, const int16_t *samples, size_t n) {
    resampler_push(f.resampler, samples, n);
    drain(f, SIZE_MAX);
}

bool resampled_file_finish(ResampledFile &f, int64_t frames) {
    if (f.file == nullptr) return f.ok;
    if (frames > f.written) {
        size_t left = static_cast<size_t>(frames - f.written);
        std::vector<int16_t> silence(resampler_needed(f.resampler, left), 0);
        resampler_push(f.resampler, silence.data(), silence.size());
        drain(f, left);
    }
    std::string why;
    if (!sound_file_close(f.file, &why)) {
        f.ok = false;
        if (f.error.empty()) f.error = why;
    }
    f.file = nullptr;
    return f.ok;
}
