// The optimised sample generator against the plain step-by-step model, on seeded random
// register traffic that goes where the conformance cases may not: CSM key-on from timer 1,
// rhythm mode switched on and off, runs of every length around the block and idle limits.
#include "platform/opl2/opl2_script.h"
#include "tests/platform/opl2/opl2_reference_model.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct Traffic {
    std::mt19937 rng;
    explicit Traffic(unsigned seed) : rng(seed) {}
    int below(int n) { return int(rng() % unsigned(n)); }

    // A register worth writing, and a value for it.
    void next_write(uint8_t &reg, uint8_t &val) {
        static const uint8_t bases[] = {0x20, 0x40, 0x60, 0x80, 0xE0};
        val = uint8_t(rng());
        switch (below(12)) {
        case 0:
            reg = 0xBD;
            break;
        case 1:
            reg = uint8_t(0xA0 + below(9));
            break;
        case 2:
        case 3:
            reg = uint8_t(0xB0 + below(9));
            break; // mostly key changes
        case 4:
            reg = uint8_t(0xC0 + below(9));
            break;
        case 5:
            reg = uint8_t(below(4) == 0 ? 0x08 : 0x02);
            break;
        case 6:
            reg = 0x04;
            val = uint8_t(below(2) ? 0x01 : below(256));
            break;
        case 7:
            reg = 0x40 + uint8_t(below(0x16)), val &= 0x3F;
            break; // loud levels
        default:
            reg = uint8_t(bases[below(5)] + below(0x16));
            break;
        }
    }

    // How many samples until the next write: short runs, block-sized runs and long idles.
    uint32_t next_run() {
        switch (below(8)) {
        case 0:
            return 0;
        case 1:
            return 1;
        case 2:
            return uint32_t(below(4));
        case 3:
            return uint32_t(250 + below(12));
        case 4:
            return uint32_t(4090 + below(14));
        case 5:
            return uint32_t(below(20000));
        default:
            return uint32_t(below(600));
        }
    }
};

} // namespace

TEST(Opl2Differential, RandomTrafficMatchesPlainModel) {
    static Opl2Chip fast, plain;
    for (unsigned seed = 1; seed <= 16; seed++) {
        Traffic traffic(seed);
        opl2_reset(fast);
        opl2_reset(plain);
        std::vector<int16_t> a, b;
        size_t at = 0;
        for (int event = 0; event < 300; event++) {
            int writes = traffic.below(6);
            for (int w = 0; w < writes; w++) {
                uint8_t reg, val;
                traffic.next_write(reg, val);
                opl2_write(fast, reg, val);
                opl2_write(plain, reg, val);
            }
            uint32_t n = traffic.next_run();
            a.resize(at + n);
            b.resize(at + n);
            opl2_generate(fast, a.data() + at, n);
            opl2_reference_generate(plain, b.data() + at, n);
            for (size_t i = at; i < at + n; i++)
                ASSERT_EQ(a[i], b[i]) << "seed " << seed << ", sample " << i;
            at += n;
        }
        for (int i = 0; i < 18; i++) {
            ASSERT_EQ(fast.op[i].ea, plain.op[i].ea) << "seed " << seed << ", operator " << i;
            ASSERT_EQ(fast.op[i].phase, plain.op[i].phase) << "seed " << seed << ", op " << i;
        }
        for (int c = 0; c < 9; c++) {
            ASSERT_EQ(fast.ch[c].mnew, plain.ch[c].mnew) << "seed " << seed << ", channel " << c;
            ASSERT_EQ(fast.ch[c].m1, plain.ch[c].m1) << "seed " << seed << ", channel " << c;
            ASSERT_EQ(fast.ch[c].m2, plain.ch[c].m2) << "seed " << seed << ", channel " << c;
        }
        ASSERT_EQ(fast.noise, plain.noise) << "seed " << seed;
    }
}

// The plain model is itself held to the bundled conformance cases, so a disagreement above
// points at the optimised generator.
TEST(Opl2Differential, PlainModelPassesBundledCase) {
    for (const char *name : {"case05", "case17", "case23"}) {
        Opl2Script script;
        std::string error;
        ASSERT_TRUE(
            opl2_script_load(std::string(VEMO_OPL2_CASES_DIR "/") + name + ".txt", script, error))
            << error;
        static Opl2Chip fast, plain;
        std::vector<int16_t> a;
        opl2_script_render(script, fast, a);
        std::vector<int16_t> b(a.size());
        opl2_reset(plain);
        size_t at = 0;
        for (const Opl2ScriptCommand &c : script.commands) {
            if (c.write)
                opl2_write(plain, c.reg, c.val);
            else {
                opl2_reference_generate(plain, b.data() + at, c.samples);
                at += c.samples;
            }
        }
        EXPECT_EQ(a, b) << name;
    }
}
