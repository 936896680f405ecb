// While no channel is active the sample generator skips the mix and runs the whole stretch up to
// the next forced key evaluation in one go. These tests hold it to the plain step-by-step model
// across such silences and the key-on that ends them, where what moved during the silence is
// heard: the envelope an attack starts from, the LFO and noise positions, the modulator memory
// and the timer.
#include "tests/platform/opl2/opl2_reference_model.h"
#include "tests/platform/opl2/opl2_traffic.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Both chips side by side: every write goes to both, every run is compared sample by sample
// and then state by state.
struct Pair {
    Opl2Chip fast, plain;
    std::string name;
    size_t at = 0;

    Pair() {
        opl2_reset(fast);
        opl2_reset(plain);
    }
    void w(int reg, int val) {
        opl2_write(fast, uint8_t(reg), uint8_t(val));
        opl2_write(plain, uint8_t(reg), uint8_t(val));
    }
    // Runs `n` samples on both; false (with a failure) where they differ.
    bool s(size_t n) {
        std::vector<int16_t> a(n), b(n);
        opl2_generate(fast, a.data(), n);
        opl2_reference_generate(plain, b.data(), n);
        for (size_t i = 0; i < n; i++)
            if (a[i] != b[i]) {
                ADD_FAILURE() << name << ": sample " << at + i << ": " << a[i] << ", plain model "
                              << b[i];
                return false;
            }
        at += n;
        testing::AssertionResult same = same_chip_state(fast, plain);
        if (!same) ADD_FAILURE() << name << ": after sample " << at << ": " << same.message();
        return bool(same);
    }
    // A run that must end with every channel silent, so that the generator took its silent path.
    bool quiet(size_t n) {
        if (!s(n)) return false;
        for (int c = 0; c < 9; c++)
            if (fast.ch[c].active) {
                ADD_FAILURE() << name << ": channel " << c << " still active after the quiet run";
                return false;
            }
        return true;
    }
};

int mod_slot(int c) {
    return (c % 3) + 8 * (c / 3);
}

// An instrument on both operators of channel `c`; the carrier gets `car_tl`.
void instrument(Pair &p, int c, int r20, int r60, int r80, int ws, int car_tl, int rc0) {
    for (int slot : {mod_slot(c), mod_slot(c) + 3}) {
        p.w(0x20 + slot, r20);
        p.w(0x40 + slot, slot == mod_slot(c) ? 0x10 : car_tl);
        p.w(0x60 + slot, r60);
        p.w(0x80 + slot, r80);
        p.w(0xE0 + slot, ws);
    }
    p.w(0xC0 + c, rc0);
}

void key(Pair &p, int c, bool on, int fnum = 0x2AE, int block = 4) {
    p.w(0xA0 + c, fnum & 0xFF);
    p.w(0xB0 + c, (on ? 0x20 : 0) | (block << 2) | (fnum >> 8));
}

struct Case {
    const char *id, *name;
    std::function<void(Pair &)> run;
};

const Case cases[] = {
    {"ReleasedVoicesThenSlowAttack",
     "all voices with tremolo and vibrato, released, silent past several forced evaluations, "
     "then keyed with a slow attack",
     [](Pair &p) {
         p.w(0xBD, 0xC0);
         p.w(0x02, 0x40);
         p.w(0x04, 0x01); // timer 1 runs through the silence
         for (int c = 0; c < 9; c++) instrument(p, c, 0xE1 + (c & 3), 0xF4, 0x2F, c & 3, 0, c * 2);
         for (int c = 0; c < 9; c++) key(p, c, true, 0x200 + 37 * c, 2 + c % 5);
         if (!p.s(3000)) return;
         for (int c = 0; c < 9; c++) key(p, c, false, 0x200 + 37 * c, 2 + c % 5);
         if (!p.s(500) || !p.quiet(50000)) return;
         for (int c = 0; c < 9; c++) {
             p.w(0x60 + mod_slot(c), 0x34);
             p.w(0x60 + mod_slot(c) + 3, 0x34);
             key(p, c, true, 0x180 + 53 * c, 3 + c % 4);
         }
         p.s(20000);
     }},
    {"EnvelopeFallingWhileInactive",
     "an envelope still falling below the audible level while its channel is inactive, then an "
     "attack that starts where it got to",
     [](Pair &p) {
         instrument(p, 0, 0x21, 0x1A, 0x0A, 0, 0, 0x01);
         key(p, 0, true);
         p.s(2000);
         key(p, 0, false);
         // Release until both operators are past 380h but not at 3FFh, then slow it right down.
         while (p.fast.op[0].ea < 0x380 || p.fast.op[1].ea < 0x380)
             if (!p.s(1)) return;
         p.w(0x80, 0x02);
         p.w(0x83, 0x02);
         if (!p.quiet(30000)) return;
         ASSERT_LT(p.fast.op[1].ea, 0x3FF) << "the fixture should leave the envelope moving";
         key(p, 0, true);
         p.s(8000);
     }},
    {"DrumsSilentThenStruckAgain",
     "rhythm mode drums, silent, then struck again (noise and phases carried over)",
     [](Pair &p) {
         for (int c = 6; c < 9; c++) instrument(p, c, 0x01, 0xF8, 0x0F, c - 6, 0, 0x0A);
         key(p, 6, false, 0x150, 2);
         key(p, 7, false, 0x1D0, 3);
         key(p, 8, false, 0x240, 3);
         p.w(0xBD, 0x3F);
         p.s(4000);
         p.w(0xBD, 0x20);
         if (!p.s(200) || !p.quiet(40000)) return;
         p.w(0xBD, 0x3F);
         p.s(6000);
     }},
    {"StaleMemoryAfterRhythmMode",
     "the stale modulator memory of channels 7 and 8 after rhythm mode, kept through a silence",
     [](Pair &p) {
         for (int c = 6; c < 9; c++) instrument(p, c, 0x01, 0xF8, 0x0F, 0, 0, 0x0E);
         key(p, 7, true, 0x200, 4);
         key(p, 8, true, 0x200, 4);
         p.s(1000); // the melodic channels leave a modulator value behind
         p.w(0xBD, 0x20);
         p.w(0xBD, 0x26);
         p.s(3000);
         key(p, 7, false);
         key(p, 8, false);
         p.w(0xBD, 0x00);
         if (!p.s(300) || !p.quiet(20000)) return;
         p.w(0xC7, 0x01); // additive: the stale M1 is heard directly
         p.w(0xC8, 0x0F);
         key(p, 7, true, 0x100, 5);
         key(p, 8, true, 0x100, 5);
         p.s(4000);
     }},
};

} // namespace

class Silence : public testing::TestWithParam<Case> {};

TEST_P(Silence, MatchesPlainModelThroughSilenceAndNextKeyOn) {
    static Pair p;
    p = Pair();
    p.name = GetParam().name;
    GetParam().run(p);
}

INSTANTIATE_TEST_SUITE_P(Opl2, Silence, testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.id); });

// Random traffic that falls silent now and then: every key released fast, a long quiet run, and
// the traffic goes on from there.
TEST(Opl2Silence, RandomTrafficWithSilencesMatchesPlainModel) {
    static Pair p;
    for (unsigned seed = 1; seed <= 8; seed++) {
        p = Pair();
        p.name = "seed " + std::to_string(seed);
        Traffic traffic(seed);
        for (int event = 0; event < 200; event++) {
            if (event % 25 == 24) {
                p.w(0xBD, 0);
                p.w(0x08, 0); // no CSM key-on in the silence
                for (int c = 0; c < 9; c++) {
                    p.w(0x80 + mod_slot(c), 0x0F);
                    p.w(0x80 + mod_slot(c) + 3, 0x0F);
                    p.w(0xB0 + c, 0);
                }
                if (!p.s(2000) || !p.quiet(9000 + size_t(traffic.below(9000)))) return;
            }
            for (int w = traffic.below(6); w > 0; w--) {
                uint8_t reg, val;
                traffic.next_write(reg, val);
                p.w(reg, val);
            }
            if (!p.s(traffic.next_run())) return;
        }
    }
}
