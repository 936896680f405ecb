// What a scope shows of a known tone: the voices' own output of the chip (its per-voice tap) on
// a sine, the trigger at its rising zero crossing, the line over the scope's width with one
// period where the tone's frequency puts it, a steady tone standing still, the other voices
// flat.
#include "platform/opl2/opl2.h"
#include "platform/window/scope_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
// A sine on channel `c` (additive, both operators a sine at the same frequency: their sum is a
// sine of about 4070), F-number 577 in block 4: 577 * 49716 / 2^16 = 437.7 Hz.
constexpr double kToneHz = 577.0 * 49716.0 / 65536.0;

std::vector<int16_t> voices_of_tone(int c, size_t samples) {
    static const uint8_t kOps[9][2] = {{0, 3},   {1, 4},   {2, 5},   {8, 11}, {9, 12},
                                       {10, 13}, {16, 19}, {17, 20}, {18, 21}};
    Opl2Chip chip;
    opl2_reset(chip);
    for (uint8_t op : kOps[c]) {
        opl2_write(chip, uint8_t(0x20 + op), 0x01); // multiple 1
        opl2_write(chip, uint8_t(0x40 + op), 0x08); // 6 dB down: the sum just below the top
        opl2_write(chip, uint8_t(0x60 + op), 0xF0); // instant attack, no decay
        opl2_write(chip, uint8_t(0x80 + op), 0x00);
    }
    opl2_write(chip, uint8_t(0xC0 + c), 0x01);
    opl2_write(chip, uint8_t(0xA0 + c), 0x41);
    opl2_write(chip, uint8_t(0xB0 + c), 0x32); // key on, block 4, F-number 241h
    std::vector<int16_t> out(samples), voices(9 * samples);
    opl2_generate_voices(chip, out.data(), voices.data(), samples);
    return voices;
}

// Voice c's samples [from, from + n) out of the interleaved voices.
std::vector<int16_t> voice(const std::vector<int16_t> &voices, int c, size_t from, size_t n) {
    std::vector<int16_t> s(n);
    for (size_t k = 0; k < n; ++k) s[k] = voices[9 * (from + k) + size_t(c)];
    return s;
}

// The line's middle row in each column.
std::vector<double> middles(const std::vector<ScopeSpan> &spans) {
    std::vector<double> m;
    for (const ScopeSpan &s : spans) m.push_back((s.top + s.bottom) / 2.0);
    return m;
}

TEST(ScopeTrace, ASineShowsItsPeriodAtTheExpectedWidth) {
    const int kVoice = 2, kWidth = 300, kHeight = 101;
    std::vector<int16_t> voices = voices_of_tone(kVoice, 6000);
    std::vector<int16_t> s = voice(voices, kVoice, 6000 - kScopeRead, kScopeRead);
    size_t from = scope_trigger(s.data(), s.size(), kScopeShown);
    ASSERT_LE(from + kScopeShown, s.size());
    ASSERT_GT(from, 0u);
    EXPECT_GE(s[from], 0) << "the stretch starts at a rising zero crossing";
    EXPECT_LT(s[from - 1], 0);
    // The latest such crossing: less than a period before the last start that fits.
    EXPECT_GT(double(from), double(s.size() - kScopeShown) - 49716.0 / kToneHz);

    std::vector<ScopeSpan> spans(kWidth);
    scope_trace(s.data() + from, kScopeShown, kWidth, kHeight, 1, false, spans.data());
    std::vector<double> y = middles(spans);
    const double mid = (kHeight - 1) / 2;
    EXPECT_LE(spans[0].bottom, mid) << "it starts on the middle row, rising";
    EXPECT_GE(spans[0].bottom, mid - 3);
    // Rising crossings of the middle row (rows count down as the signal rises).
    std::vector<int> rising = {0};
    for (int x = 1; x < kWidth; ++x)
        if (y[size_t(x) - 1] > mid && y[size_t(x)] <= mid) rising.push_back(x);
    const double period_px = kWidth * (49716.0 / kToneHz) / kScopeShown; // 34.3
    ASSERT_EQ(rising.size(), size_t(kWidth / period_px) + 1);
    for (size_t i = 1; i < rising.size(); ++i)
        EXPECT_NEAR(rising[i] - rising[0], i * period_px, 1.5) << "crossing " << i;
    // The sine reaches near the top and the bottom at the level it was given.
    int top = kHeight, bottom = 0;
    for (const ScopeSpan &sp : spans)
        top = std::min<int>(top, sp.top), bottom = std::max<int>(bottom, sp.bottom);
    EXPECT_LT(top, 20);
    EXPECT_GT(bottom, 80);
    // Every other voice lies flat on the middle row.
    for (int c = 0; c < 9; ++c) {
        if (c == kVoice) continue;
        std::vector<int16_t> other = voice(voices, c, 6000 - kScopeRead, kScopeRead);
        scope_trace(other.data() + scope_trigger(other.data(), other.size(), kScopeShown),
                    kScopeShown, kWidth, kHeight, 1, false, spans.data());
        for (const ScopeSpan &sp : spans) {
            ASSERT_EQ(sp.top, 50) << "voice " << c;
            ASSERT_EQ(sp.bottom, 50) << "voice " << c;
        }
    }
}

// Read a little later, a steady tone's line is where it was: the trigger keeps its phase, to
// within a sample (a third of a column here, up to 3 rows where the sine is steepest).
TEST(ScopeTrace, ASteadyToneStandsStill) {
    std::vector<int16_t> voices = voices_of_tone(0, 8000);
    std::vector<ScopeSpan> first(200), later(200);
    for (size_t end : {5000u, 5137u, 6011u, 7999u}) {
        std::vector<int16_t> s = voice(voices, 0, end - kScopeRead, kScopeRead);
        std::vector<ScopeSpan> &out = end == 5000u ? first : later;
        scope_trace(s.data() + scope_trigger(s.data(), s.size(), kScopeShown), kScopeShown, 200, 61,
                    2, false, out.data());
        if (end == 5000u) continue;
        for (size_t x = 0; x < first.size(); ++x) {
            EXPECT_NEAR(first[x].top, later[x].top, 3) << "end " << end << " column " << x;
            EXPECT_NEAR(first[x].bottom, later[x].bottom, 3) << "end " << end << " column " << x;
        }
    }
}

// Thickness, clamping and flat lines: a muted voice and silence lie on the middle row, the
// line at least as thick as asked, never outside the scope, and unbroken.
TEST(ScopeTrace, TheLineIsUnbrokenThickAndWithinTheScope) {
    std::vector<int16_t> loud(kScopeRead);
    for (size_t k = 0; k < loud.size(); ++k) // a square wave past the top and the bottom
        loud[k] = int16_t((k / 50) % 2 ? 8000 : -8000);
    std::vector<int16_t> silence(kScopeRead, 0);
    struct Case {
        const std::vector<int16_t> *s;
        bool flat;
        int thickness;
    } cases[] = {{&loud, false, 3}, {&loud, true, 2}, {&silence, false, 1}, {&silence, false, 4}};
    const int kWidth = 97, kHeight = 40;
    for (const Case &c : cases) {
        std::vector<ScopeSpan> spans(kWidth);
        size_t from = scope_trigger(c.s->data(), c.s->size(), kScopeShown);
        if (c.s == &silence) {
            EXPECT_EQ(from, kScopeRead - kScopeShown) << "free running";
        }
        scope_trace(c.s->data() + from, kScopeShown, kWidth, kHeight, c.thickness, c.flat,
                    spans.data());
        for (int x = 0; x < kWidth; ++x) {
            const ScopeSpan &sp = spans[size_t(x)];
            EXPECT_GE(sp.top, 0);
            EXPECT_LE(sp.bottom, kHeight - 1);
            EXPECT_GE(sp.bottom - sp.top + 1, c.thickness) << x;
            if (c.flat || c.s == &silence) {
                EXPECT_LE(sp.top, 19);
                EXPECT_GE(sp.bottom, 19);
                EXPECT_LE(sp.bottom - sp.top + 1, c.thickness) << "flat";
            }
            if (x > 0) { // touches the column before
                EXPECT_LE(sp.top, spans[size_t(x) - 1].bottom + 1) << x;
                EXPECT_GE(sp.bottom, spans[size_t(x) - 1].top - 1) << x;
            }
        }
        if (!c.flat && c.s == &loud) {
            bool top = false, bottom = false;
            for (const ScopeSpan &sp : spans)
                top |= sp.top == 0, bottom |= sp.bottom == kHeight - 1;
            EXPECT_TRUE(top && bottom) << "clipped at the scope's edges";
        }
    }
}
} // namespace
