#pragma once
// Lookup tables of the chip model, built once on first use.
#include <cstdint>

constexpr uint16_t opl2_wave_neg = 0x1880;
constexpr int opl2_wave_wide = 5120, opl2_wave_wide_zero = 2048;

struct Opl2Tables {
    // Log-sine attenuation (4.8 format) of each waveform at each 10-bit phase index, plus
    // opl2_wave_neg where the output is negative.
    uint16_t wave[4][1024];
    // The same, repeated over the phase indexes -2048..3071 (entry i is phase i - 2048): a
    // modulator's phase plus its feedback, which stays within +-2042, needs no wrap then.
    uint16_t wave_wide[4][opl2_wave_wide];
    // Output value of a total log attenuation L (4.8 format; L stays below 0x1856): the linear
    // magnitude at mag[L], its negative at mag[opl2_wave_neg + L]. So the value of a waveform
    // entry w at total attenuation a is simply mag[w + 4a].
    int16_t mag[2 * 0x1880];
    // Envelope increment for each rate and pattern index.
    uint8_t inc[64][8];
    // The noise generator is linear: its state 256 steps on is the XOR of
    // noise_jump[b][byte b of the state] over its three bytes.
    uint32_t noise_jump[3][256];
};

const Opl2Tables &opl2_tables();

// Multiplier in half units for each MULT value.
constexpr uint8_t opl2_mul2[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};
// Key scale level base for the top four F-number bits, at block 7.
constexpr uint8_t opl2_ksl_base[16] = {0,  24, 32, 37, 40, 43, 45, 47,
                                       48, 50, 51, 52, 53, 54, 55, 56};
// Operator index (2 * channel + 0 for the modulator, + 1 for the carrier) of each slot offset
// 00h..1Fh, or -1 where no operator is behind it.
constexpr int8_t opl2_slot_op[32] = {0,  2,  4,  1,  3,  5,  -1, -1, 6,  8,  10,
                                     7,  9,  11, -1, -1, 12, 14, 16, 13, 15, 17,
                                     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
