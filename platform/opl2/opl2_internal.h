#pragma once
// Shared between the chip model's source files: register decoding and key evaluation.
#include "platform/opl2/opl2.h"

// Recomputes the derived parameters of operator `i` from the registers.
void opl2_refresh_op(Opl2Chip &chip, int i);
// Key-state evaluation: applies key-on/key-off edges, clears the CSM key bits and recomputes
// the channel activity flags.
void opl2_evaluate_keys(Opl2Chip &chip);

// Slot offset (00h..15h) of operator `i`.
inline int opl2_op_slot(int i) {
    int c = i >> 1;
    return (c % 3) + 8 * (c / 3) + 3 * (i & 1);
}

constexpr int opl2_timer1_period(uint8_t t1) {
    return 4 * (256 - t1);
}
constexpr int opl2_timer2_period(uint8_t t2) {
    return 16 * (256 - t2);
}

// The DAC stage: saturation of the mix, or (in range) truncation to ten significant bits.
inline int16_t opl2_dac(int sum) {
    if (sum > 32767) return 32767;
    if (sum < -32768) return -32768;
    // m has 9 + d significant bits, where d is the bit length of m >> 9; those d low bits go.
    static constexpr int16_t keep[64] = {
        -1,  -2,  -4,  -4,  -8,  -8,  -8,  -8,  -16, -16, -16, -16, -16, -16, -16, -16,
        -32, -32, -32, -32, -32, -32, -32, -32, -32, -32, -32, -32, -32, -32, -32, -32,
        -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64,
        -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64, -64};
    int m = sum ^ (sum >> 31); // ~sum for negative sums
    return int16_t(sum & keep[m >> 9]);
}
