#include "platform/sound/offline_resampler.h"

#include "platform/opl2/opl2.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// soxr's "HQ" recipe (pass band to 0.913 of the lower Nyquist frequency, stop band from it) at
// 17 bits instead of 20: 102 dB of rejection, which is what the bounds need (the chip's own
// sine has a distortion floor near -90..-110 dB), and the filters are shorter.
constexpr double kPrecisionBits = 17;
// Output samples produced per call at most; larger pieces are resampled in turns.
constexpr size_t kPiece = 16384;

soxr_t make(int out_rate) {
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
    q.precision = kPrecisionBits;
    soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
    io.flags |= SOXR_NO_DITHER; // the output must not depend on how the input is cut
    soxr_runtime_spec_t rt = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    soxr_t s = soxr_create(opl2_sample_rate, out_rate, 1, &error, &io, &q, &rt);
    return error ? nullptr : s;
}

// Runs `n` inputs through (n may be 0: only what soxr still holds comes out), appending the
// outputs.
void process(OfflineResampler &r, const int16_t *in, size_t n, std::vector<int16_t> &out) {
    static const int16_t none = 0;
    if (!in) in = &none; // a null input would tell soxr the input has ended
    for (;;) {
        size_t at = out.size();
        size_t room = std::min(kPiece, size_t(double(n) * r.ratio) + 64);
        out.resize(at + room);
        size_t used = 0, made = 0;
        soxr_process(r.s, in, n, &used, out.data() + at, room, &made);
        out.resize(at + made);
        r.produced += int64_t(made);
        in += used;
        n -= used;
        if (n == 0 && made < room) return;
    }
}
} // namespace

OfflineResampler::OfflineResampler(OfflineResampler &&o) noexcept
    : s(std::exchange(o.s, nullptr)), out_rate(o.out_rate), produced(o.produced), ratio(o.ratio) {}

OfflineResampler &OfflineResampler::operator=(OfflineResampler &&o) noexcept {
    if (this != &o) {
        if (s) soxr_delete(s);
        s = std::exchange(o.s, nullptr);
        out_rate = o.out_rate;
        produced = o.produced;
        ratio = o.ratio;
    }
    return *this;
}

OfflineResampler::~OfflineResampler() {
    if (s) soxr_delete(s);
}

bool offline_resampler_init(OfflineResampler &r, int out_rate) {
    r = OfflineResampler{};
    if (out_rate < 8000 || out_rate > 192000) return false;
    r.s = make(out_rate);
    r.out_rate = out_rate;
    r.ratio = out_rate / opl2_sample_rate;
    return r.s != nullptr;
}

void offline_resampler_push(OfflineResampler &r, const int16_t *in, size_t n,
                            std::vector<int16_t> &out) {
    if (r.s && n > 0) process(r, in, n, out);
}

void offline_resampler_end_at(OfflineResampler &r, int64_t frames, std::vector<int16_t> &out) {
    static const int16_t silence[1024] = {};
    while (r.s && r.produced < frames) {
        size_t at = out.size();
        process(r, silence, std::size(silence), out);
        if (r.produced > frames) {
            out.resize(at + size_t(int64_t(out.size() - at) - (r.produced - frames)));
            r.produced = frames;
        }
    }
}

int64_t offline_resampled_length(int64_t chip_samples, int out_rate) {
    return std::llround(double(chip_samples) * out_rate / opl2_sample_rate);
}
