// The chip model's tables, DAC stage and time conversion at their documented check values.
#include "platform/opl2/opl2.h"
#include "platform/opl2/opl2_internal.h"
#include "platform/opl2/opl2_tables.h"

#include <gtest/gtest.h>

TEST(Opl2Tables, LogSineCheckValues) {
    const Opl2Tables &t = opl2_tables();
    struct {
        int i, v;
    } cases[] = {{0, 2137}, {1, 1731}, {15, 869}, {64, 352}, {128, 127},
                 {200, 22}, {247, 1},  {248, 0},  {255, 0}};
    for (auto c : cases) EXPECT_EQ(t.wave[0][c.i], c.v) << "LOGSIN[" << c.i << "]";
}

TEST(Opl2Tables, WaveformShapes) {
    const Opl2Tables &t = opl2_tables();
    // Sine: mirrored second quarter, negative second half.
    EXPECT_EQ(t.wave[0][0x1FF], 2137);
    EXPECT_EQ(t.wave[0][0x200], opl2_wave_neg + 2137);
    EXPECT_EQ(t.wave[0][0x3FF], opl2_wave_neg + 2137);
    // Half sine and pulse sine hold the smallest magnitude, not silence, in their off parts.
    EXPECT_EQ(t.wave[1][0x280], 2137);
    EXPECT_EQ(t.wave[3][0x100], 2137);
    EXPECT_EQ(t.wave[3][0x2FF], 0); // third quarter rises again, unmirrored, positive
    EXPECT_EQ(t.wave[2][0x300] + opl2_wave_neg, t.wave[0][0x300]);
}

TEST(Opl2Tables, MagnitudeCheckValues) {
    const Opl2Tables &t = opl2_tables();
    struct {
        int l, v;
    } cases[] = {{0, 8168},   {1, 8148},  {128, 5776},   {255, 4096},
                 {256, 4084}, {2137, 25}, {13 * 256, 0}, {0x1855, 0}};
    for (auto c : cases) {
        EXPECT_EQ(t.mag[c.l], c.v) << "MAG(" << c.l << ")";
        EXPECT_EQ(t.mag[opl2_wave_neg + c.l], -c.v) << "-MAG(" << c.l << ")";
    }
}

// The jump table takes the noise generator 256 steps on, as 256 single steps do.
TEST(Opl2Tables, NoiseJumpIs256Steps) {
    const Opl2Tables &t = opl2_tables();
    for (uint32_t start : {0x000001u, 0x800000u, 0xFFFFFFu, 0x5A5A5Au, 0x123456u, 0x00FF00u}) {
        uint32_t n = start;
        for (int k = 0; k < 256; k++)
            n = ((n << 1) | (((n >> 22) ^ (n >> 8) ^ (n >> 7) ^ n) & 1)) & 0xFFFFFF;
        uint32_t jump = t.noise_jump[0][start & 0xFF] ^ t.noise_jump[1][(start >> 8) & 0xFF] ^
                        t.noise_jump[2][start >> 16];
        EXPECT_EQ(jump, n) << "from " << start;
    }
}

TEST(Opl2Dac, SaturationAndTruncation) {
    struct {
        int in, out;
    } cases[] = {{0, 0},         {511, 511},       {512, 512},       {513, 512},
                 {1023, 1022},   {-1, -1},         {-512, -512},     {-513, -514},
                 {32767, 32704}, {32768, 32767},   {-32768, -32768}, {-40000, -32768},
                 {20000, 19968}, {-20000, -20032}, {73512, 32767}};
    for (auto c : cases) EXPECT_EQ(opl2_dac(c.in), c.out) << "sum " << c.in;
}

TEST(Opl2Time, SamplesAndNanoseconds) {
    // Sample k is produced at k * 72 / 3579545 s = k * 20114.1... ns.
    struct {
        int64_t ns, samples;
    } cases[] = {{-5, 0},
                 {0, 0},
                 {1, 1},
                 {20114, 1},
                 {20115, 2},
                 {40228, 2},
                 {40229, 3},
                 {1000000000, 49716},
                 {3600000000000LL, 178977250LL}};
    for (auto c : cases) EXPECT_EQ(opl2_samples_before(c.ns), c.samples) << c.ns << " ns";
    for (int64_t k : {0LL, 1LL, 2LL, 49715LL, 49716LL, 178977250LL, 1000000007LL}) {
        int64_t t = opl2_sample_time_ns(k);
        EXPECT_EQ(opl2_samples_before(t), k) << "a write at the time of sample " << k;
        EXPECT_EQ(opl2_samples_before(t + 1), k + 1) << "a write just after sample " << k;
    }
}
