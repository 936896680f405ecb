// The live chain's lag control on a simulated device: it never renders past present - latency,
// so writes made at their own time are never late, and it is on its target from the first
// callback that plays sound, whenever it is opened and however the device bunches its callbacks.
#include "platform/sound/sound_out.h"
#include "tests/platform/tone_breaks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
// The chain's default latency (present - latency is where it renders to).
constexpr int64_t kLatencyNs = int64_t(sound_default_latency_ms) * 1000000;

int64_t clock_ns = 0;
int64_t test_clock() {
    return clock_ns;
}

// Channel 0 sounding at once on key-on, a tone that makes every sample count.
const ChipWrite voice[] = {{0, 0x20, 0x01}, {0, 0x23, 0x01}, {0, 0x40, 0x10},
                           {0, 0x43, 0x00}, {0, 0x60, 0xF0}, {0, 0x63, 0xF0},
                           {0, 0x80, 0x0F}, {0, 0x83, 0x0F}, {0, 0xC0, 0x06}};

struct Device {
    int frames;
    int64_t open_at_ns; // machine time the chain is opened (and the first callback comes)
    int start_burst;    // extra callbacks at once at the start
    bool pairs;         // two callbacks at once, then a pause of two periods
};

struct DeviceRun {
    std::vector<int16_t> out;     // everything the device was given
    std::vector<int64_t> lag;     // after each callback: chip samples short of present - latency
    std::vector<double> delay_ms; // after each callback: present - time of its last sound
    SoundStats stats;
};

// Runs `callbacks` callbacks of `d` at 48000 Hz with the default latency. The program writes
// a note every 30 ms from `notes_from_ns` on, a key-off and a key-on 35 us apart, each at the
// machine time it is made.
DeviceRun run(const Device &d, int callbacks, int64_t notes_from_ns) {
    const double period_ns = d.frames * 1e9 / 48000;
    clock_ns = d.open_at_ns;
    sound_open_manual(48000, d.frames, test_clock);
    for (ChipWrite w : voice) sound_write(clock_ns, w.reg, w.val);
    int64_t next_note = notes_from_ns;
    int note = 0;
    DeviceRun r;
    std::vector<int16_t> block(size_t(d.frames));
    for (int i = -d.start_burst; i < callbacks; i++) {
        int64_t at = d.open_at_ns + int64_t(std::max(0, d.pairs ? i | 1 : i) * period_ns);
        for (; next_note <= at; next_note += 30000000, note++) {
            clock_ns = next_note;
            sound_write(next_note, 0xA0, uint8_t(0x41 + 7 * (note % 20)));
            sound_write(next_note + 35000, 0xB0, 0x12);
            sound_write(next_note + 70000, 0xB0, 0x32);
        }
        clock_ns = std::max(clock_ns, at);
        sound_live_pull(block.data(), d.frames);
        r.out.insert(r.out.end(), block.begin(), block.end());
        SoundStats st = sound_stats();
        r.lag.push_back(opl2_samples_before(clock_ns - kLatencyNs) - st.chip_samples);
        r.delay_ms.push_back(
            st.frames == 0 ? -1 : double(clock_ns) / 1e6 - double(st.frames - 1) * 1000.0 / 48000);
    }
    r.stats = sound_stats();
    sound_close();
    return r;
}

std::string name(const Device &d) {
    return std::to_string(d.frames) + " frames, opened at " + std::to_string(d.open_at_ns / 1000) +
           " us" + (d.start_burst ? ", burst of " + std::to_string(d.start_burst) : "") +
           (d.pairs ? ", in pairs" : "");
}

} // namespace

TEST(LagControl, OnTargetFromTheFirstSoundWheneverOpened) {
    // Opened before machine time has passed the latency, the chain first plays silence; the
    // sound then comes exactly sound_live_delay_ns late, not early.
    const double target_ms = double(sound_live_delay_ns(48000)) / 1e6;
    for (int frames : {128, 256, 512, 1024}) {
        for (int64_t open_at : {0, 1000000, 4900000, 6000000, 200000000}) {
            Device d{frames, open_at, 0, false};
            DeviceRun r = run(d, 200, open_at + 1000000);
            int sounding = 0;
            for (size_t i = 0; i < r.delay_ms.size(); i++) {
                if (r.delay_ms[i] < 0) continue; // nothing but lead-in silence yet
                EXPECT_NEAR(r.delay_ms[i], target_ms, 0.5) << name(d) << ", callback " << i;
                EXPECT_GE(r.lag[i], 0) << name(d) << ", callback " << i;
                sounding++;
            }
            EXPECT_GT(sounding, 190) << name(d);
            EXPECT_EQ(r.stats.late_writes, 0u) << name(d);
            EXPECT_EQ(r.stats.underruns, 0u) << name(d);
            EXPECT_EQ(r.stats.drift_ppm, 0.0) << name(d);
        }
    }
}

TEST(LagControl, OpenedAtZeroOnAnIdealClockPlaysTheOfflineSamplesAfterSilence) {
    Device d{256, 0, 0, false};
    DeviceRun live = run(d, 400, 1000000);
    // The same writes offline, through the device's filter.
    sound_open_offline(48000, OfflineFilter::device);
    for (ChipWrite w : voice) sound_write(0, w.reg, w.val);
    for (int64_t t = 1000000, note = 0; t <= 2200000000; t += 30000000, note++) {
        sound_write(t, 0xA0, uint8_t(0x41 + 7 * (note % 20)));
        sound_write(t + 35000, 0xB0, 0x12);
        sound_write(t + 70000, 0xB0, 0x32);
    }
    sound_offline_render_until(2200000000);
    std::vector<int16_t> offline(sound_offline_available());
    sound_offline_take(offline.data(), offline.size());
    sound_close();
    size_t lead = live.out.size() - size_t(live.stats.frames);
    ASSERT_LT(lead, 4 * 256u);
    EXPECT_TRUE(std::all_of(live.out.begin(), live.out.begin() + std::ptrdiff_t(lead),
                            [](int16_t s) { return s == 0; }));
    ASSERT_LE(live.stats.frames, offline.size());
    EXPECT_TRUE(
        std::equal(live.out.begin() + std::ptrdiff_t(lead), live.out.end(), offline.begin()));
}

TEST(LagControl, BunchedCallbacksNeverMakeWritesLate) {
    // A burst at the start (a device filling its buffers) and callbacks in pairs: the chain
    // never runs past present - latency, so the key-off/key-on pairs of every note keep their
    // spacing; the silence the start-up burst needs comes before any sound.
    const double target = double(sound_live_headroom);
    const Device cases[] = {
        {256, 0, 3, false}, {512, 0, 3, false},         {1024, 1000000000, 3, false},
        {256, 0, 0, true},  {512, 1000000000, 0, true}, {1024, 0, 0, true},
        {512, 0, 3, true},  {8192, 0, 0, true}};
    for (const Device &d : cases) {
        // A few seconds; the notes begin after the device has started (three buffers in), as
        // in the tracker.
        int callbacks = int(4.0 * 48000 / d.frames);
        DeviceRun r =
            run(d, callbacks, d.open_at_ns + std::max<int64_t>(50000000, d.frames * 62500));
        EXPECT_EQ(r.stats.late_writes, 0u) << name(d);
        EXPECT_EQ(r.stats.underruns, 0u) << name(d);
        int64_t least = *std::min_element(r.lag.begin(), r.lag.end());
        EXPECT_GE(least, 0) << name(d);
        // Once past the start, the least lag of each pair of callbacks is on its target.
        for (size_t i = size_t(d.start_burst) + 4; i + 1 < r.lag.size(); i += 2) {
            double pair_least = double(std::min(r.lag[i], r.lag[i + 1]));
            EXPECT_NEAR(pair_least, target, 0.5e-3 * opl2_sample_rate)
                << name(d) << ", callback " << i;
        }
    }
}

TEST(LagControl, HeldUpAudioThreadSkipsAheadOnceAndIsBackOnTarget) {
    // Callbacks of 256 frames on time, but one comes 200 ms late: the chain skips what it
    // missed (one underrun), applying the writes on the way, and is on target again at once.
    clock_ns = 1000000000;
    sound_open_manual(48000, 256, test_clock);
    std::vector<int16_t> block(256);
    const double period_ns = 256 * 1e9 / 48000;
    int64_t least_after = INT64_MAX, most_after = 0;
    for (int i = 0; i < 400; i++) {
        clock_ns = 1000000000 + int64_t(i * period_ns) + (i >= 200 ? 200000000 : 0);
        if (i == 250) sound_write(clock_ns, 0xB0, 0x32);
        sound_live_pull(block.data(), 256);
        int64_t lag = opl2_samples_before(clock_ns - kLatencyNs) - sound_stats().chip_samples;
        if (i >= 200) {
            least_after = std::min(least_after, lag);
            most_after = std::max(most_after, lag);
        }
    }
    SoundStats st = sound_stats();
    sound_close();
    EXPECT_EQ(st.underruns, 1u);
    EXPECT_EQ(st.late_writes, 0u);
    EXPECT_GE(least_after, sound_live_headroom - 2);
    EXPECT_LE(most_after, sound_live_headroom + 2);
}

TEST(LagControl, FollowsADeviceClockTwoPercentOffWithoutABreak) {
    // A held sine tone on a device whose clock runs 2 % fast or slow against machine time, whose
    // callbacks come up to a few milliseconds late, in pairs or in bursts of four: the ratio takes
    // up the drift, nothing is dropped, repeated or held, and nothing counts as an underrun.
    struct Case {
        double device_ppm;
        double jitter_ms; // each callback up to this much late (evenly spread)
        int burst;        // callbacks that come at once, then a pause as long (1: none)
    } cases[] = {{20000, 1.5, 1},  {-20000, 1.5, 1}, {20000, 0, 4},
                 {-20000, 0.5, 2}, {0, 2.8, 1},      {5000, 1, 4}};
    const ChipWrite sine[] = {{0, 0x20, 0x21}, {0, 0x23, 0x21}, {0, 0x40, 0x3F}, {0, 0x43, 0x00},
                              {0, 0x60, 0xF0}, {0, 0x63, 0xF0}, {0, 0x80, 0x0F}, {0, 0x83, 0x0F},
                              {0, 0xC0, 0x01}, {0, 0xA0, 0x57}, {0, 0xB0, 0x35}};
    for (const Case &c : cases) {
        std::string what = std::to_string(int(c.device_ppm)) + " ppm, late by up to " +
                           std::to_string(c.jitter_ms) + " ms, bursts of " +
                           std::to_string(c.burst);
        const int frames = 256;
        const double period_ns = frames * 1e9 / 48000 / (1 + c.device_ppm * 1e-6);
        const int64_t t0 = 1000000000;
        clock_ns = t0;
        sound_open_manual(48000, frames, test_clock);
        for (ChipWrite w : sine) sound_write(t0 + 20000000, w.reg, w.val);
        uint64_t seed = 12345;
        std::vector<int16_t> out, block(frames);
        double last = t0;
        for (int i = 0; i < 3750; i++) { // 20 s
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            double late = c.jitter_ms * 1e6 * double(seed >> 11) / 9007199254740992.0;
            int group_end = (i / c.burst + 1) * c.burst - 1;
            double at = std::max(last, t0 + group_end * period_ns + late);
            last = at;
            clock_ns = int64_t(at);
            sound_live_pull(block.data(), frames);
            out.insert(out.end(), block.begin(), block.end());
        }
        SoundStats st = sound_stats();
        sound_close();
        EXPECT_EQ(st.underruns, 0u) << what;
        ToneBreaks b = find_tone_breaks(out, 48000);
        EXPECT_GT(b.seconds, 19.0) << what;
        EXPECT_TRUE(b.at.empty()) << what << ": " << b.at.size() << " breaks, the first at "
                                  << (b.at.empty() ? 0 : b.at[0]) << " s";
        double expected_ppm = (1 / (1 + c.device_ppm * 1e-6) - 1) * 1e6;
        EXPECT_NEAR(st.drift_ppm, expected_ppm, 1000) << what;
    }
}
