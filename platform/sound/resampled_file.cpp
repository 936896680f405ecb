#include "platform/sound/resampled_file.h"

#include <algorithm>
#include <cmath>

namespace {
void write(ResampledFile &f, const int16_t *s, size_t n) {
    if (n > 0 && !sound_file_write(f.file, s, n)) f.ok = false;
}

// The fade's ring of the latest `fade` samples: filled in order first, then each new sample
// sends the oldest (at held_at) to the file and takes its place.
void hold(ResampledFile &f, const int16_t *s, size_t n) {
    const size_t fade = static_cast<size_t>(f.fade);
    if (f.held.capacity() < fade) f.held.reserve(fade);
    size_t fill = std::min(n, fade - f.held.size());
    f.held.insert(f.held.end(), s, s + fill);
    s += fill;
    n -= fill;
    if (n == 0) return;
    int16_t *ring = f.held.data();
    if (n >= fade) { // the whole ring and the new samples before the last `fade` leave
        write(f, ring + f.held_at, fade - f.held_at);
        write(f, ring, f.held_at);
        write(f, s, n - fade);
        std::copy(s + (n - fade), s + n, ring);
        f.held_at = 0;
        return;
    }
    size_t first = std::min(n, fade - f.held_at);
    write(f, ring + f.held_at, first);
    write(f, ring, n - first);
    std::copy(s, s + first, ring + f.held_at);
    std::copy(s + first, s + n, ring);
    f.held_at = (f.held_at + n) % fade;
}

// What the resampler gave (in f.out) goes to the file, through the fade's ring when the file
// fades out.
void write_out(ResampledFile &f) {
    if (f.fade > 0)
        hold(f, f.out.data(), f.out.size());
    else
        write(f, f.out.data(), f.out.size());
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
    if (f.fade > 0) {
        std::rotate(f.held.begin(), f.held.begin() + std::ptrdiff_t(f.held_at), f.held.end());
        f.held_at = 0;
        fade_out(f.held.data(), f.held.size());
        write(f, f.held.data(), f.held.size());
        f.held.clear();
    }
    std::string why;
    if (!sound_file_close(f.file, &why)) {
        f.ok = false;
        if (f.error.empty()) f.error = why;
    }
    f.file = nullptr;
    return f.ok;
}

int64_t fade_samples(double seconds, int rate) {
    return seconds > 0 ? std::max<int64_t>(1, std::llround(seconds * rate)) : 0;
}

void fade_out(int16_t *s, size_t n) {
    if (n == 0) return;
    const int64_t last = int64_t(n) - 1;
    for (size_t i = 0; i < n; ++i) {
        int64_t left = last - int64_t(i); // last .. 0
        int64_t v = last > 0 ? int64_t(s[i]) * left : 0;
        // Rounded to the nearest, halves away from 0.
        s[i] = static_cast<int16_t>(
            last > 0 ? (v >= 0 ? (2 * v + last) / (2 * last) : -((-2 * v + last) / (2 * last)))
                     : 0);
    }
}
