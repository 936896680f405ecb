/*
 * Builds the lookup tables on the first request and hands out the same constant object afterwards.
 * Waveforms are stored as logarithms and turned back into linear values by a second table, so that
 * scaling a wave takes only an addition. The two share one sign offset, which selects the negative
 * half of the second table.
 */
#include "platform/opl2/opl2_tables.h"

#include <cmath>

static void build_wave(Opl2Tables &t) {
    uint16_t logsin[256];
    for (int i = 0; i < 256; i++) {
        // Sampling at the middle of each step keeps the sine above 0 and its logarithm finite;
        // entry 0 comes to 2137, entry 255 to 0.
        double s = std::sin((2.0 * i + 1.0) * M_PI / 1024.0);
        logsin[i] = uint16_t(std::lround(-std::log2(s) * 256.0));
    }
    const uint16_t floor_att = logsin[0]; // the "silent" parts of waveforms 1 and 3
    for (int p = 0; p < 1024; p++) {
        bool half = p & 0x200, quarter = p & 0x100;
        // The second quarter runs backwards: phase 0x100 reads entry 255, as 0xFF does.
        int j = quarter ? 255 - (p & 0xFF) : (p & 0xFF);
        uint16_t sine = logsin[j];
        t.wave[0][p] = uint16_t(sine + (half ? opl2_wave_neg : 0));
        t.wave[1][p] = half ? floor_att : sine;
        t.wave[2][p] = sine;
        t.wave[3][p] = quarter ? floor_att : logsin[p & 0xFF];
    }
    for (int w = 0; w < 4; w++)
        for (int i = 0; i < opl2_wave_wide; i++)
            t.wave_wide[w][i] = t.wave[w][(i - opl2_wave_wide_zero) & 1023];
}

static void build_mag(Opl2Tables &t) {
    uint16_t exp[256];
    for (int k = 0; k < 256; k++) exp[k] = uint16_t(std::lround(1024.0 * std::exp2(k / 256.0)));
    for (int l = 0; l < opl2_wave_neg; l++) {
        int shift = l >> 8;
        // Every 256 units of attenuation halve the value: l = 0 gives 4 * 2042 = 8168, l = 256
        // gives 4084. From shift 13 on it is 0.
        int m = shift >= 16 ? 0 : (4 * exp[255 - (l & 0xFF)]) >> shift;
        t.mag[l] = int16_t(m);
        t.mag[opl2_wave_neg + l] = int16_t(-m);
    }
}

static void build_inc(Opl2Tables &t) {
    static const uint8_t low[4][8] = {
        {0, 1, 0, 1, 0, 1, 0, 1}, // r mod 4 = 0
        {0, 1, 0, 1, 1, 1, 0, 1}, // 1
        {0, 1, 1, 1, 0, 1, 1, 1}, // 2
        {0, 1, 1, 1, 1, 1, 1, 1}, // 3
    };
    static const uint8_t high[4][8] = {{1, 1, 1, 1, 1, 1, 1, 1},
                                       {1, 1, 1, 2, 1, 1, 1, 2},
                                       {1, 2, 1, 2, 1, 2, 1, 2},
                                       {1, 2, 2, 2, 1, 2, 2, 2}};
    // Within a group of four rates the eight increments add up to 4, 5, 6, 7 in the low rows and
    // 8, 10, 12, 14 in the high ones, which double every four rates. Rate 57 yields 4, 4, 4, 8.
    for (int r = 0; r < 64; r++) {
        for (int i = 0; i < 8; i++) {
            uint8_t v;
            if (r < 2)
                v = 0;
            else if (r < 6)
                v = low[0][i];
            else if (r < 8)
                v = low[2][i];
            else if (r < 48)
                v = low[r & 3][i];
            else if (r < 60)
                v = uint8_t(high[r & 3][i] << ((r - 48) >> 2));
            else
                v = 8;
            t.inc[r][i] = v;
        }
    }
}

static void build_noise_jump(Opl2Tables &t) {
    uint32_t column[24]; // where each single bit of the state goes in 256 steps
    for (int i = 0; i < 24; i++) {
        uint32_t n = 1u << i;
        for (int k = 0; k < 256; k++)
            n = ((n << 1) | (((n >> 22) ^ (n >> 8) ^ (n >> 7) ^ n) & 1)) & 0xFFFFFF;
        column[i] = n;
    }
    for (int b = 0; b < 3; b++)
        for (int v = 0; v < 256; v++) {
            uint32_t n = 0;
            // Set bits combine by XOR: for b = 1, v = 5 the entry is column[8] ^ column[10].
            for (int k = 0; k < 8; k++)
                if (v & (1 << k)) n ^= column[8 * b + k];
            t.noise_jump[b][v] = n;
        }
}

const Opl2Tables &opl2_tables() {
    static const Opl2Tables tables = [] {
        Opl2Tables t{};
        build_wave(t);
        build_mag(t);
        build_inc(t);
        build_noise_jump(t);
        return t;
    }();
    return tables;
}
