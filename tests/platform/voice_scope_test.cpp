// The voices' recent output on its way from the audio thread to the window's scopes: the ring
// keeps the latest samples of every voice, the live chain fills it with the chip's own per-voice
// output only while the scopes are wanted, a reader on another thread meanwhile never waits and
// never sees a torn stretch (ThreadSanitizer runs this too), and nothing is written while the
// device is parked.
#include "platform/sound/sound_out.h"
#include "platform/sound/voice_scope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <thread>
#include <vector>

namespace {
constexpr int kRate = 48000, kFrames = 256;
constexpr int64_t kPeriodNs = int64_t(kFrames) * 1000000000 / kRate;

std::atomic<int64_t> g_clock{0};
int64_t clock_now() {
    return g_clock.load();
}

// Voice 3 (channel 2) holding a tone from `t` on.
const ChipWrite kTone[] = {{0, 0x22, 0x21}, {0, 0x25, 0x21}, {0, 0x42, 0x10}, {0, 0x45, 0x00},
                           {0, 0x62, 0xF0}, {0, 0x65, 0xF0}, {0, 0x82, 0x0F}, {0, 0x85, 0x0F},
                           {0, 0xC2, 0x06}, {0, 0xA2, 0x41}, {0, 0xB2, 0x32}};

void write_tone(int64_t t) {
    for (const ChipWrite &w : kTone) sound_write(t, w.reg, w.val);
}

// Voice c's output of the same writes on a chip of its own, samples [from, to).
std::vector<int16_t> expected_voice(int64_t t, int c, int64_t from, int64_t to) {
    StampedChip sc;
    stamped_chip_reset(sc);
    std::deque<ChipWrite> q;
    for (ChipWrite w : kTone) q.push_back({t, w.reg, w.val});
    std::vector<int16_t> out(static_cast<size_t>(to)), voices(9 * static_cast<size_t>(to));
    stamped_chip_run(sc, q, to, out.data(), voices.data());
    std::vector<int16_t> v;
    for (int64_t k = from; k < to; ++k) v.push_back(voices[9 * size_t(k) + size_t(c)]);
    return v;
}

TEST(VoiceScope, TheRingKeepsTheLatestOfEveryVoice) {
    voice_scope_clear();
    std::vector<int16_t> latest(9 * 100);
    EXPECT_EQ(voice_scope_latest(latest.data(), 100), 0u);
    for (int16_t s : latest) EXPECT_EQ(s, 0) << "nothing written: silence";
    // Blocks of several sizes, past the ring's end more than once; sample k of voice c is
    // k * 10 + c (as 16 bits).
    uint64_t k = 0;
    for (size_t n : {1u, 700u, 4096u, 5000u, 33u, 3000u}) {
        std::vector<int16_t> block(9 * n);
        for (size_t i = 0; i < n; ++i)
            for (int c = 0; c < 9; ++c)
                block[9 * i + size_t(c)] = int16_t((k + i) * 10 + size_t(c));
        voice_scope_add(block.data(), n);
        k += n;
        EXPECT_EQ(voice_scope_written(), k);
        size_t want = std::min<size_t>(k, kVoiceScopeRing / 2);
        std::vector<int16_t> out(9 * want);
        ASSERT_EQ(voice_scope_latest(out.data(), want), k);
        for (int c = 0; c < 9; ++c)
            for (size_t i = 0; i < want; ++i)
                ASSERT_EQ(out[size_t(c) * want + i], int16_t((k - want + i) * 10 + size_t(c)))
                    << "voice " << c << " sample " << i << " after " << k;
    }
    // A voice silent all through the stretch read is said to be, and reads as 0.
    std::vector<int16_t> block(9 * 2000, 0);
    for (size_t i = 0; i < 2000; ++i) block[9 * i + 4] = int16_t(i % 7 == 0 ? 0 : 100);
    block[9 * 1990 + 7] = 5; // voice 8 sounds once, late in the stretch
    voice_scope_add(block.data(), 2000);
    std::vector<int16_t> out(9 * 1000);
    uint16_t silent = 0;
    voice_scope_latest(out.data(), 1000, &silent);
    EXPECT_EQ(silent, 0x1FF & ~(1 << 4 | 1 << 7));
    for (int c : {0, 8})
        for (size_t i = 0; i < 1000; ++i) ASSERT_EQ(out[size_t(c) * 1000 + i], 0);
    EXPECT_EQ(out[7 * 1000 + 990], 5);
    voice_scope_clear();
    EXPECT_EQ(voice_scope_written(), 0u);
}

// The chain fills the rings only while they are wanted; then with each voice's own output, the
// same as the chip's per-voice tap gives for the same writes, while the window reads them from
// its own thread all the while.
TEST(VoiceScope, TheLiveChainFillsTheRingsWhileTheScopesAreShown) {
    g_clock = 1000000000;
    sound_open_manual(kRate, kFrames, clock_now);
    const int64_t t = g_clock;
    write_tone(t);
    std::vector<int16_t> block(kFrames);
    for (int i = 0; i < 20; ++i, g_clock += kPeriodNs) sound_live_pull(block.data(), kFrames);
    EXPECT_EQ(voice_scope_written(), 0u) << "no scopes shown: the chip renders the mix alone";

    voice_scope_want(true);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::thread window([&] {
        std::vector<int16_t> latest(9 * 1988);
        while (!done) {
            voice_scope_latest(latest.data(), 1988);
            reads++;
        }
    });
    std::thread audio([&] {
        // However the two threads are scheduled, the reader reads while this one renders.
        for (int i = 0; i < 400 || reads < 10; ++i) {
            sound_live_pull(block.data(), kFrames);
            g_clock += kPeriodNs;
        }
    });
    audio.join();
    done = true;
    window.join();
    voice_scope_want(false);
    EXPECT_GT(reads.load(), 0);

    const uint64_t written = voice_scope_written();
    const int64_t rendered = sound_stats().chip_samples;
    ASSERT_GT(written, 2000u);
    ASSERT_LE(int64_t(written), rendered);
    std::vector<int16_t> latest(9 * 1988);
    uint16_t silent = 0;
    ASSERT_EQ(voice_scope_latest(latest.data(), 1988, &silent), written);
    EXPECT_EQ(silent, 0x1FF & ~(1 << 2)) << "every voice but the third is silent";
    // The rings' count runs on from where the scopes were first wanted: its last sample is the
    // chip's last.
    const int64_t end = rendered, from = end - 1988;
    for (int c = 0; c < 9; ++c) {
        std::vector<int16_t> want = expected_voice(t, c, from, end);
        std::vector<int16_t> got(latest.begin() + c * 1988, latest.begin() + (c + 1) * 1988);
        EXPECT_EQ(got, want) << "voice " << c + 1;
    }
    bool sounds = false;
    for (int k = 0; k < 1988; ++k) sounds |= latest[2 * 1988 + size_t(k)] != 0;
    EXPECT_TRUE(sounds) << "voice 3 holds its tone";
    sound_close();
}

// While the device is parked no callback runs, so the rings stand still.
TEST(VoiceScope, NothingIsWrittenWhileParked) {
    g_clock = 1000000000;
    sound_open_manual(kRate, kFrames, clock_now);
    voice_scope_want(true);
    std::vector<int16_t> block(kFrames);
    for (int i = 0; i < 400 && !sound_parked(); ++i, g_clock += kPeriodNs) {
        sound_live_pull(block.data(), kFrames);
        sound_idle_poll();
    }
    ASSERT_TRUE(sound_parked()) << "a second of silence parks the device";
    const uint64_t at = voice_scope_written();
    for (int i = 0; i < 100; ++i, g_clock += kPeriodNs) sound_idle_poll();
    EXPECT_EQ(voice_scope_written(), at);
    write_tone(g_clock); // a note wakes it, and the scopes move again
    sound_live_pull(block.data(), kFrames);
    EXPECT_GT(voice_scope_written(), at);
    voice_scope_want(false);
    sound_close();
}
} // namespace
