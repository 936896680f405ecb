// The optimised sample generator against the plain step-by-step model, on seeded random
// register traffic that goes where the conformance cases may not: CSM key-on from timer 1,
// rhythm mode switched on and off, runs of every length around the block and idle limits.
#include "platform/opl2/opl2_script.h"
#include "tests/platform/opl2/opl2_reference_model.h"
#include "tests/platform/opl2/opl2_traffic.h"

#include <gtest/gtest.h>

#include <vector>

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
        ASSERT_TRUE(same_chip_state(fast, plain)) << "seed " << seed;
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
