#include "player/stem_split.h"

#include "platform/sound/vector_clones.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

// The vectors below live in registers and inlined functions only: no call passes one, so the
// note that AVX changes how they would be passed does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

namespace {
// Eight lanes of 32 bits are wider than the baseline x86-64 registers: passed or returned by
// value they would take another calling convention with AVX. These helpers have internal linkage
// and are always inlined, so no call between builds of differing flags ever passes one.
#pragma GCC diagnostic ignored "-Wpsabi"
using v8i = int __attribute__((vector_size(8 * sizeof(int))));
using v8f = float __attribute__((vector_size(8 * sizeof(float))));
using v8s = int16_t __attribute__((vector_size(8 * sizeof(int16_t))));

[[gnu::always_inline]] inline v8i load8(const int16_t *p) {
    v8s v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, v8i);
}

[[gnu::always_inline]] inline void store8(int16_t *p, v8i x) {
    v8s v = __builtin_convertvector(x, v8s);
    std::memcpy(p, &v, sizeof v);
}

[[gnu::always_inline]] inline v8i magnitude(v8i x) {
    v8i negative = x >> 31;
    return (x ^ negative) - negative;
}

[[gnu::always_inline]] inline bool none_of(const v8i &mask) {
    v8i z = {};
    return std::memcmp(&mask, &z, sizeof mask) == 0;
}

// Eight samples k .. k+7 at once, as split_output_stage does each, in place in the lanes;
// `heard` collects them.
[[gnu::always_inline]] inline void split_eight(int16_t *const *lane, const int16_t *mixed, size_t k,
                                               v8i *heard) {
    v8i x[9];
    for (int c = 0; c < 9; ++c) x[c] = load8(lane[c] + k);
    v8i sum = x[0];
    for (int c = 1; c < 9; ++c) sum += x[c];
    v8i correction = load8(mixed + k) - sum;
    // Sums the output stage leaves as they are (all of them below 512 in magnitude): nothing
    // moves.
    if (none_of(correction)) {
        for (int c = 0; c < 9; ++c) heard[c] |= x[c];
        return;
    }
    // The weight and the loudest voice (the first of the largest magnitude).
    v8i m[9], loudest = {}, peak;
    m[0] = peak = magnitude(x[0]);
    v8i weight = m[0];
    for (int c = 1; c < 9; ++c) {
        m[c] = magnitude(x[c]);
        weight += m[c];
        v8i louder = m[c] > peak; // -1 where it is
        loudest = (loudest & ~louder) | (c & louder);
        peak = (peak & ~louder) | (m[c] & louder);
    }
    v8i none = weight == 0;
    correction &= ~none; // no weight: no correction either
    weight = (weight & ~none) | (1 & none);
    v8i size = magnitude(correction), negative = correction >> 31, left = correction;
    // Each share is |correction| * |voice| / weight rounded down, then given the correction's
    // sign. Where every share is 0 (a correction smaller than the weight over the loudest
    // voice's magnitude) there is nothing to divide.
    if (!none_of(size * peak >= weight)) {
        if (none_of(size >= 64) && none_of(weight >= (1 << 18))) {
            // A quotient that is not whole lies below |correction| < 64, and the weight below
            // 2^18: with q its whole part, (q + 1) * weight < 2^24, so the quotient rounded
            // correctly in single precision never reaches q + 1, and its truncation is exact.
            v8f weights = __builtin_convertvector(weight, v8f);
            for (int c = 0; c < 9; ++c) {
                if (none_of(m[c])) continue; // a silent voice takes no share
                v8i q = __builtin_convertvector(__builtin_convertvector(size * m[c], v8f) / weights,
                                                v8i);
                v8i share = (q ^ negative) - negative;
                x[c] += share;
                left -= share;
            }
        } else {
            // Saturated sums: a reciprocal in single precision (off by at most one), put right
            // in integers.
            v8f reciprocal = 1.0f / __builtin_convertvector(weight, v8f);
            for (int c = 0; c < 9; ++c) {
                v8i a = size * m[c];
                v8i q = __builtin_convertvector(__builtin_convertvector(a, v8f) * reciprocal, v8i);
                q += q * weight > a;        // -1 where q is one too many
                q -= (q + 1) * weight <= a; // +1 where it is one too few
                v8i share = (q ^ negative) - negative;
                x[c] += share;
                left -= share;
            }
        }
    }
    for (int c = 0; c < 9; ++c) {
        x[c] += left & (loudest == c);
        store8(lane[c] + k, x[c]);
        heard[c] |= x[c];
    }
}
} // namespace

// Built for AVX2 as well (eight 32-bit lanes in one register): the same results.
VECTOR_CLONES void split_voices(int16_t *const *lane, const int16_t *mixed, size_t n,
                                bool *sounded) {
    v8i heard[9] = {};
    size_t k = 0;
    for (; k + 8 <= n; k += 8) split_eight(lane, mixed, k, heard);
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
        if (!none_of(heard[c])) sounded[c] = true;
}

} // namespace vemoplay
