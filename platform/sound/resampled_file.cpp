#include "platform/sound/resampled_file.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr size_t kPull = 8192;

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

// Pulls what the resampler can give (at most `max`) into the file.
void drain(ResampledFile &f, size_t max) {
    f.out.resize(kPull);
    while (max > 0) {
        size_t got = resampler_pull(f.resampler, f.out.data(), std::min(max, f.out.size()));
        if (got == 0) break;
        if (f.fade > 0)
            hold(f, f.out.data(), got);
        else
            write(f, f.out.data(), got);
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
