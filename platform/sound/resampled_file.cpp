#include "platform/sound/resampled_file.h"

#include <algorithm>

namespace {
void write_out(ResampledFile &f) {
    if (!f.out.empty() && !sound_file_write(f.file, f.out.data(), f.out.size())) f.ok = false;
    f.written += static_cast<int64_t>(f.out.size());
    f.out.clear();
}

// The silence held back from the start goes through the resampler now, a piece at a time.
void release_lead(ResampledFile &f) {
    static const int16_t silence[4096] = {};
    while (f.lead > 0) {
        size_t n = static_cast<size_t>(std::min<int64_t>(f.lead, 4096));
        offline_resampler_push(f.resampler, silence, n, f.out);
        write_out(f);
        f.lead -= static_cast<int64_t>(n);
    }
}
} // namespace

void resampled_file_add(ResampledFile &f, const int16_t *samples, size_t n) {
    // While nothing but silence has come, it is only counted: a file that stays silent (a voice
    // that never sounds) costs no filtering, and one that sounds later gets the same samples.
    if (!f.sounded) {
        if (std::all_of(samples, samples + n, [](int16_t s) { return s == 0; })) {
            f.lead += static_cast<int64_t>(n);
            return;
        }
        f.sounded = true;
        release_lead(f);
    }
    offline_resampler_push(f.resampler, samples, n, f.out);
    write_out(f);
}

bool resampled_file_finish(ResampledFile &f, int64_t frames) {
    if (f.file == nullptr) return f.ok;
    if (f.sounded) {
        offline_resampler_end_at(f.resampler, frames, f.out);
        write_out(f);
    } else {
        // Silence in, silence out (the filter gives exact zeros for it).
        while (f.written < frames) {
            f.out.assign(static_cast<size_t>(std::min<int64_t>(frames - f.written, 8192)), 0);
            write_out(f);
        }
    }
    std::string why;
    if (!sound_file_close(f.file, &why)) {
        f.ok = false;
        if (f.error.empty()) f.error = why;
    }
    f.file = nullptr;
    return f.ok;
}
