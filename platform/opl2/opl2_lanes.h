#pragma once
// The chip model's loops over the steps of a block that run in fixed-width SIMD lanes: eight
// 16-bit lanes (or four 32-bit ones) of SSE2, which every x86-64 processor has. Each loop has a
// plain version beside it, used where SSE2 is missing and by the tests, which hold the two to the
// same results.
//
// The SSE2 versions may write up to seven entries past the `n` they are given (never past
// lanes_round_up(n)): callers give them arrays with lanes_pad entries to spare and write their
// ranges in increasing order, so that an overshoot only lands where later data goes.
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define OPL2_LANES_SSE2 1
#endif

constexpr int lanes_pad = 8;

constexpr int lanes_round_up(int n) {
    return (n + 7) & ~7;
}

namespace lanes_plain {

// dst[j] = v.
inline void fill(uint16_t *dst, int n, uint16_t v) {
    for (int j = 0; j < n; j++) dst[j] = v;
}

// The total attenuation, times 4, of an operator with envelope and level `base` (EA + TL + KSL)
// under tremolo: dst[j] = min(base + amv[j], 3FFh) * 4.
inline void attenuation_am(uint16_t *dst, const uint16_t *amv, int n, int base) {
    for (int j = 0; j < n; j++) {
        int a = base + amv[j];
        dst[j] = uint16_t((a < 0x3FF ? a : 0x3FF) << 2);
    }
}

// Waveform index after each of `n` phase clocks of `incr`: dst[j] = bits 19..10 of
// phase + (j + 1) * incr.
inline void phase_indexes(uint16_t *dst, uint32_t phase, uint32_t incr, int n) {
    for (int j = 0; j < n; j++) {
        phase += incr;
        dst[j] = uint16_t((phase >> 10) & 1023);
    }
}

// The tremolo value for the AM counter values a0, a0 + 1, ...; the run must not pass the
// counter's wrap (a0 + n <= 13440).
inline void am_values(uint16_t *dst, int a0, int n, int shift) {
    for (int j = 0; j < n; j++) {
        int a = a0 + j;
        int tri = a < 6720 ? a : 13503 - a;
        dst[j] = uint16_t(tri >> shift);
    }
}

// The DAC stage: saturation of the mix, or (in range) truncation to ten significant bits.
inline int16_t dac(int sum) {
    if (sum > 32767) return 32767;
    if (sum < -32768) return -32768;
    // m has 9 + d significant bits, where d is the bit length of m >> 9; those d low bits go.
    int m = sum ^ (sum >> 31); // ~sum for negative sums
    int low = m >> 9;          // 0..63: smear its bits down to get the mask of the dropped bits
    low |= low >> 1;
    low |= low >> 2;
    low |= low >> 4;
    return int16_t(sum & ~low);
}

inline void dac_block(const int32_t *mix, int16_t *out, int n) {
    for (int j = 0; j < n; j++) out[j] = dac(mix[j]);
}

} // namespace lanes_plain

#if OPL2_LANES_SSE2
namespace lanes_sse2 {

inline void fill(uint16_t *dst, int n, uint16_t v) {
    __m128i x = _mm_set1_epi16(int16_t(v));
    __m128i *d = reinterpret_cast<__m128i *>(dst);
    int j = 0;
    for (; j + 32 <= n; j += 32, d += 4) {
        _mm_storeu_si128(d, x);
        _mm_storeu_si128(d + 1, x);
        _mm_storeu_si128(d + 2, x);
        _mm_storeu_si128(d + 3, x);
    }
    for (; j < n; j += 8) _mm_storeu_si128(d++, x);
}

inline void attenuation_am(uint16_t *dst, const uint16_t *amv, int n, int base) {
    __m128i b = _mm_set1_epi16(int16_t(base)), top = _mm_set1_epi16(0x3FF);
    for (int j = 0; j < n; j += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(amv + j));
        a = _mm_min_epi16(_mm_add_epi16(a, b), top); // base + amv < 2048: signed is fine
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + j), _mm_slli_epi16(a, 2));
    }
}

// Two accumulators of four 32-bit lanes each hold the phases of eight steps.
inline void phase_indexes(uint16_t *dst, uint32_t phase, uint32_t incr, int n) {
    uint32_t p1 = phase + incr, p2 = p1 + incr, p3 = p2 + incr, p4 = p3 + incr;
    __m128i step4 = _mm_set1_epi32(int(4 * incr)), step8 = _mm_set1_epi32(int(8 * incr));
    __m128i a = _mm_setr_epi32(int(p1), int(p2), int(p3), int(p4));
    __m128i b = _mm_add_epi32(a, step4);
    __m128i mask = _mm_set1_epi32(1023);
    for (int j = 0; j < n; j += 8) {
        __m128i ia = _mm_and_si128(_mm_srli_epi32(a, 10), mask);
        __m128i ib = _mm_and_si128(_mm_srli_epi32(b, 10), mask);
        // The pack cannot saturate: every index is below 1024.
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + j), _mm_packs_epi32(ia, ib));
        a = _mm_add_epi32(a, step8);
        b = _mm_add_epi32(b, step8);
    }
}

inline void am_values(uint16_t *dst, int a0, int n, int shift) {
    __m128i a = _mm_add_epi16(_mm_set1_epi16(int16_t(a0)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    __m128i eight = _mm_set1_epi16(8), half = _mm_set1_epi16(6719), top = _mm_set1_epi16(13503);
    __m128i count = _mm_cvtsi32_si128(shift);
    for (int j = 0; j < n; j += 8) {
        __m128i falling = _mm_cmpgt_epi16(a, half);
        __m128i tri = _mm_or_si128(_mm_andnot_si128(falling, a),
                                   _mm_and_si128(falling, _mm_sub_epi16(top, a)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + j), _mm_srl_epi16(tri, count));
        a = _mm_add_epi16(a, eight);
    }
}

// Eight samples at a time: the pack saturates the sums to 16 bits, the truncation then keeps ten
// significant bits, and the lanes whose sum was above 32767 get their low bits back (a sum of
// exactly 32767 is truncated to 32704, an overflowing one stays 32767).
inline void dac_block(const int32_t *mix, int16_t *out, int n) {
    const __m128i limit = _mm_set1_epi32(32767), low_bits = _mm_set1_epi16(63);
    int j = 0;
    for (; j + 8 <= n; j += 8) {
        __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mix + j));
        __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(mix + j + 4));
        __m128i v = _mm_packs_epi32(s0, s1);
        __m128i over = _mm_packs_epi32(_mm_cmpgt_epi32(s0, limit), _mm_cmpgt_epi32(s1, limit));
        __m128i m = _mm_xor_si128(v, _mm_srai_epi16(v, 15));
        __m128i drop = _mm_srli_epi16(m, 9);
        drop = _mm_or_si128(drop, _mm_srli_epi16(drop, 1));
        drop = _mm_or_si128(drop, _mm_srli_epi16(drop, 2));
        drop = _mm_or_si128(drop, _mm_srli_epi16(drop, 4));
        v = _mm_or_si128(_mm_andnot_si128(drop, v), _mm_and_si128(over, low_bits));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + j), v);
    }
    lanes_plain::dac_block(mix + j, out + j, n - j);
}

} // namespace lanes_sse2
#endif

// The versions the chip model uses.
#if OPL2_LANES_SSE2
namespace lanes = lanes_sse2;
#else
namespace lanes = lanes_plain;
#endif
