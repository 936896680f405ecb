// The SIMD loops of the chip model against their plain versions, which the model uses where
// SSE2 is missing: the same results for every input they can get, and no write past the lanes
// they may overshoot into.
#include "platform/opl2/opl2_internal.h"
#include "platform/opl2/opl2_lanes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

// The plain DAC stage is the chip's DAC stage (the table-driven one of the plain model), for
// every sum nine channels can make.
TEST(Opl2Lanes, PlainDacIsTheDacStage) {
    for (int sum = -80000; sum <= 80000; sum++)
        ASSERT_EQ(lanes_plain::dac(sum), opl2_dac(sum)) << "sum " << sum;
}

#if OPL2_LANES_SSE2

namespace {

constexpr uint16_t canary = 0xBEEF;

// A buffer for `n` results with the lanes' spare room, all of it marked.
std::vector<uint16_t> marked(int n) {
    return std::vector<uint16_t>(size_t(lanes_round_up(n) + lanes_pad), canary);
}

// The first `n` entries agree, and nothing past lanes_round_up(n) was written.
testing::AssertionResult same_results(const std::vector<uint16_t> &simd,
                                      const std::vector<uint16_t> &plain, int n) {
    for (int j = 0; j < n; j++)
        if (simd[size_t(j)] != plain[size_t(j)])
            return testing::AssertionFailure()
                   << "entry " << j << ": " << simd[size_t(j)] << ", plain " << plain[size_t(j)];
    for (size_t j = size_t(lanes_round_up(n)); j < simd.size(); j++)
        if (simd[j] != canary) return testing::AssertionFailure() << "wrote past entry " << j;
    return testing::AssertionSuccess();
}

} // namespace

TEST(Opl2Lanes, DacMatchesPlain) {
    std::vector<int32_t> mix;
    for (int sum = -80000; sum <= 80000; sum++) mix.push_back(sum);
    for (int sum : {32767, 32768, -32768, -32769, 0, -1}) mix.push_back(sum);
    for (size_t n : {mix.size(), size_t(13), size_t(8), size_t(7), size_t(1)}) {
        std::vector<int16_t> simd(n), plain(n);
        lanes_sse2::dac_block(mix.data() + mix.size() - n, simd.data(), int(n));
        lanes_plain::dac_block(mix.data() + mix.size() - n, plain.data(), int(n));
        ASSERT_EQ(simd, plain) << n << " samples";
    }
}

TEST(Opl2Lanes, PhaseIndexesMatchPlain) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 4000; trial++) {
        uint32_t phase = rng(), incr = rng() % (trial % 2 ? 0x200000u : 0x1000u);
        int n = 1 + int(rng() % 300);
        std::vector<uint16_t> simd = marked(n), plain = marked(n);
        lanes_sse2::phase_indexes(simd.data(), phase, incr, n);
        lanes_plain::phase_indexes(plain.data(), phase, incr, n);
        ASSERT_TRUE(same_results(simd, plain, n))
            << "phase " << phase << ", increment " << incr << ", " << n << " steps";
    }
}

TEST(Opl2Lanes, AttenuationWithTremoloMatchesPlain) {
    std::mt19937 rng(8);
    std::vector<uint16_t> amv(320);
    for (int trial = 0; trial < 4000; trial++) {
        for (uint16_t &a : amv) a = uint16_t(rng() % 53);
        int base = int(rng() % (0x3FF + 953)), n = 1 + int(rng() % 300);
        std::vector<uint16_t> simd = marked(n), plain = marked(n);
        lanes_sse2::attenuation_am(simd.data(), amv.data(), n, base);
        lanes_plain::attenuation_am(plain.data(), amv.data(), n, base);
        ASSERT_TRUE(same_results(simd, plain, n)) << "base " << base << ", " << n << " steps";
    }
}

TEST(Opl2Lanes, TremoloValuesMatchPlain) {
    std::mt19937 rng(9);
    for (int trial = 0; trial < 4000; trial++) {
        int a0 = int(rng() % 13440), shift = trial % 2 ? 7 : 9;
        int n = 1 + int(rng() % std::min(300u, unsigned(13440 - a0)));
        std::vector<uint16_t> simd = marked(n), plain = marked(n);
        lanes_sse2::am_values(simd.data(), a0, n, shift);
        lanes_plain::am_values(plain.data(), a0, n, shift);
        ASSERT_TRUE(same_results(simd, plain, n)) << "counter " << a0 << ", " << n << " steps";
    }
}

TEST(Opl2Lanes, FillMatchesPlain) {
    for (int n = 1; n <= 40; n++) {
        std::vector<uint16_t> simd = marked(n), plain = marked(n);
        lanes_sse2::fill(simd.data(), n, 0x0FFC);
        lanes_plain::fill(plain.data(), n, 0x0FFC);
        ASSERT_TRUE(same_results(simd, plain, n)) << n << " entries";
    }
}

#else

TEST(Opl2Lanes, DacMatchesPlain) {
    GTEST_SKIP() << "no SSE2 on this target: the chip model uses the plain loops";
}

#endif
