#include "platform/sound/resampled_file.h"

namespace {
void write_out(ResampledFile &f) {
    if (!f.out.empty() && !sound_file_write(f.file, f.out.data(), f.out.size())) f.ok = false;
    f.written += static_cast<int64_t>(f.out.size());
    f.out.clear();
}
} // namespace

void resampled_file_add(ResampledFile &f, const int16_t *samples, size_t n) {
    offline_resampler_push(f.resampler, samples, n, f.out);
    write_out(f);
}

bool resampled_file_finish(ResampledFile &f, int64_t frames) {
    if (f.file == nullptr) return f.ok;
    offline_resampler_end_at(f.resampler, frames, f.out);
    write_out(f);
    if (!sound_file_close(f.file)) f.ok = false;
    f.file = nullptr;
    return f.ok;
}
