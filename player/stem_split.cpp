#include "player/stem_split.h"

#include "platform/sound/vector_clones.h"

#include <algorithm>
#include <cstdlib>

namespace vemoplay {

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
    // A correction smaller than the weight over the loudest voice's magnitude gives every voice
    // a share of 0: it all goes to the loudest (as the sharing below would do).
    if (std::abs(correction) * std::abs(voices[loudest]) < weight) {
        stems[loudest] = static_cast<int16_t>(stems[loudest] + correction);
        return;
    }
    // Each share is correction * |voice| / weight, rounded toward zero. The division is done in
    // double precision, where it is exact after truncation (the product stays far below 2^53 /
    // weight) and many times faster than nine integer divisions.
    int left = correction;
    const double per_weight = double(correction), weights = double(weight);
    for (int c = 0; c < 9; ++c) {
        int share = static_cast<int>(per_weight * std::abs(voices[c]) / weights);
        stems[c] = static_cast<int16_t>(stems[c] + share);
        left -= share;
    }
    stems[loudest] = static_cast<int16_t>(stems[loudest] + left);
}

namespace {
using v4i = int __attribute__((vector_size(4 * sizeof(int))));
using v4f = float __attribute__((vector_size(4 * sizeof(float))));

[[gnu::always_inline]] inline v4i magnitude(v4i x) {
    v4i negative = x >> 31;
    return (x ^ negative) - negative;
}

// Four samples k .. k+3 at once, as split_output_stage does each, in place in the lanes;
// `heard` collects them.
[[gnu::always_inline]] inline void split_four(int16_t *const *lane, const int16_t *mixed, size_t k,
                                              v4i *heard) {
    v4i x[9], mixed8;
    for (int j = 0; j < 4; ++j) {
        for (int c = 0; c < 9; ++c) x[c][j] = lane[c][k + size_t(j)];
        mixed8[j] = mixed[k + size_t(j)];
    }
    // The sum, the weight and the loudest voice (the first of the largest magnitude).
    v4i m[9], sum = x[0], loudest = {}, peak;
    m[0] = peak = magnitude(x[0]);
    v4i weight = m[0];
    for (int c = 1; c < 9; ++c) {
        m[c] = magnitude(x[c]);
        sum += x[c];
        weight += m[c];
        v4i louder = m[c] > peak; // -1 where it is
        loudest = (loudest & ~louder) | (c & louder);
        peak = (peak & ~louder) | (m[c] & louder);
    }
    v4i none = weight == 0;
    v4i correction = (mixed8 - sum) & ~none; // no weight: no correction either
    weight = (weight & ~none) | (1 & none);
    // Each share: |correction| * |voice| / weight rounded down, from a reciprocal in single
    // precision (off by at most one), put right in integers; then the correction's sign.
    v4i size = magnitude(correction), negative = correction >> 31, left = correction;
    v4f reciprocal = 1.0f / __builtin_convertvector(weight, v4f);
    for (int c = 0; c < 9; ++c) {
        v4i a = size * m[c];
        v4i q = __builtin_convertvector(__builtin_convertvector(a, v4f) * reciprocal, v4i);
        q += q * weight > a;        // -1 where q is one too many
        q -= (q + 1) * weight <= a; // +1 where it is one too few
        v4i share = (q ^ negative) - negative;
        x[c] += share;
        left -= share;
    }
    for (int c = 0; c < 9; ++c) {
        x[c] += left & (loudest == c);
        for (int j = 0; j < 4; ++j) lane[c][k + size_t(j)] = static_cast<int16_t>(x[c][j]);
        heard[c] |= x[c];
    }
}
} // namespace

// Built for AVX2 as well (integer products of four lanes in one instruction): the same results.
VECTOR_CLONES void split_voices(int16_t *const *lane, const int16_t *mixed, size_t n,
                                bool *sounded) {
    v4i heard[9] = {};
    size_t k = 0;
    for (; k + 4 <= n; k += 4) split_four(lane, mixed, k, heard);
    for (; k < n; ++k) {
        int16_t voices[9], split[9];
        for (int c = 0; c < 9; ++c) voices[c] = lane[c][k];
        split_output_stage(voices, mixed[k], split);
        for (int c = 0; c < 9; ++c) {
            lane[c][k] = split[c];
            heard[c][0] |= split[c];
        }
    }
    for (int c = 0; c < 9; ++c)
        for (int j = 0; j < 4; ++j)
            if (heard[c][j] != 0) sounded[c] = true;
}

} // namespace vemoplay
