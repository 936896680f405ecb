// The stamped-write pipeline: writes land on the chip sample their machine time falls on,
// offline renders are the same every run, with the device's filter they equal the live chain on
// an ideal clock, and
// without an audio device the program is told once and goes on silently.
#include "platform/sound/sound_out.h"

#include "platform/sound/audio_device.h"
#include "tests/platform/allocation_count.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <vector>

namespace {
// The chain's default latency (present - latency is where it renders to).
constexpr int64_t kLatencyNs = int64_t(sound_default_latency_ms) * 1000000;

// Channel 0 set up to sound at once on key-on (instant attack), with a tone that makes every
// sample count. Written at machine time 0.
const ChipWrite setup[] = {{0, 0x20, 0x01}, {0, 0x23, 0x01}, {0, 0x40, 0x10}, {0, 0x43, 0x00},
                           {0, 0x60, 0xF0}, {0, 0x63, 0xF0}, {0, 0x80, 0x0F}, {0, 0x83, 0x0F},
                           {0, 0xC0, 0x06}, {0, 0xA0, 0x41}, {0, 0xB0, 0x12}};

// The chip driven directly: the same setup, then each (sample, reg, val) applied just before
// that sample.
struct At {
    int64_t sample;
    uint8_t reg, val;
};

std::vector<int16_t> direct(const std::vector<At> &writes, int64_t n) {
    static Opl2Chip chip;
    opl2_reset(chip);
    for (const ChipWrite &w : setup) opl2_write(chip, w.reg, w.val);
    std::vector<int16_t> out(static_cast<size_t>(n));
    int64_t pos = 0;
    for (const At &w : writes) {
        opl2_generate(chip, out.data() + pos, size_t(w.sample - pos));
        pos = w.sample;
        opl2_write(chip, w.reg, w.val);
    }
    opl2_generate(chip, out.data() + pos, size_t(n - pos));
    return out;
}

std::vector<int16_t> stamped(const std::vector<ChipWrite> &writes, int64_t n,
                             uint64_t *late = nullptr) {
    static StampedChip sc;
    stamped_chip_reset(sc);
    std::deque<ChipWrite> queue(std::begin(setup), std::end(setup));
    queue.insert(queue.end(), writes.begin(), writes.end());
    std::vector<int16_t> out(static_cast<size_t>(n));
    // In uneven pieces, as an audio callback would.
    for (int64_t pos = 0; pos < n;) {
        int64_t end = std::min(n, pos + 97);
        stamped_chip_run(sc, queue, end, out.data() + pos);
        pos = end;
    }
    if (late) *late = sc.late_writes;
    return out;
}

} // namespace

TEST(StampedChip, WritesLandOnTheSampleTheirTimeFallsOn) {
    // Sample k is produced at k * 20114.29 ns; a write is heard from the first sample produced
    // at or after it.
    const int64_t k1 = 1000, k2 = 1002;
    const int64_t t1 = opl2_sample_time_ns(k1), t2 = opl2_sample_time_ns(k2);
    struct Case {
        const char *what;
        std::vector<ChipWrite> writes;
        std::vector<At> expected;
    } cases[] = {
        {"key-on right at sample 1000", {{t1, 0xB0, 0x32}}, {{k1, 0xB0, 0x32}}},
        {"key-on 5 us before sample 1000", {{t1 - 5000, 0xB0, 0x32}}, {{k1, 0xB0, 0x32}}},
        {"key-on 1 ns after sample 1000", {{t1 + 1, 0xB0, 0x32}}, {{k1 + 1, 0xB0, 0x32}}},
        {"off and on 35 us apart (1.7 samples) restart the note",
         {{t1, 0xB0, 0x32}, {t2 + 1, 0xB0, 0x12}, {t2 + 35001, 0xB0, 0x32}},
         {{k1, 0xB0, 0x32}, {k2 + 1, 0xB0, 0x12}, {k2 + 2, 0xB0, 0x32}}},
        {"off and on 5 us apart, within one sample, do not",
         {{t1, 0xB0, 0x32}, {t2 + 1, 0xB0, 0x12}, {t2 + 5001, 0xB0, 0x32}},
         {{k1, 0xB0, 0x32}, {k2 + 1, 0xB0, 0x12}, {k2 + 1, 0xB0, 0x32}}},
    };
    for (const Case &c : cases) {
        std::vector<int16_t> want = direct(c.expected, 3000);
        EXPECT_EQ(stamped(c.writes, 3000), want) << c.what;
        // The case is sharp: one sample later would sound different.
        std::vector<At> shifted = c.expected;
        for (At &w : shifted) w.sample++;
        EXPECT_NE(direct(shifted, 3000), want) << c.what;
    }
}

TEST(StampedChip, LateWriteIsAppliedAtOnceAndCounted) {
    static StampedChip sc;
    stamped_chip_reset(sc);
    std::deque<ChipWrite> queue(std::begin(setup), std::end(setup));
    std::vector<int16_t> out(2000);
    stamped_chip_run(sc, queue, 1500, out.data());
    queue.push_back({opl2_sample_time_ns(1000), 0xB0, 0x32}); // its sample is gone
    stamped_chip_run(sc, queue, 2000, out.data() + 1500);
    EXPECT_EQ(sc.late_writes, 1u);
    EXPECT_EQ(out, direct({{1500, 0xB0, 0x32}}, 2000));
}

namespace {

// A short tune: the set-up, then notes on two channels every 30 ms for a second.
void queue_tune() {
    for (const ChipWrite &w : setup) sound_write(w.time_ns, w.reg, w.val);
    int64_t t = 1000000;
    for (int i = 0; i < 33; i++, t += 30000000) {
        sound_write(t, 0xA0, uint8_t(0x41 + 7 * i));
        sound_write(t + 35000, 0xB0, uint8_t((i & 1) ? 0x12 : 0x32));
        sound_write(t + 70000, 0xB1, uint8_t((i & 2) ? 0x11 : 0x31));
    }
}

std::vector<int16_t> offline_render(int64_t step_ns,
                                    OfflineFilter filter = OfflineFilter::renders) {
    sound_open_offline(48000, filter);
    queue_tune();
    std::vector<int16_t> out;
    for (int64_t t = 0; t <= 1000000000; t += step_ns) {
        sound_offline_render_until(t);
        size_t at = out.size();
        out.resize(at + sound_offline_available());
        sound_offline_take(out.data() + at, out.size() - at);
    }
    sound_close();
    return out;
}

int64_t manual_clock_ns = 0;
int64_t manual_clock() {
    return manual_clock_ns;
}

} // namespace

TEST(SoundOut, OfflineRenderIsTheSameEveryRunAndInAnyPieces) {
    for (OfflineFilter filter : {OfflineFilter::renders, OfflineFilter::device}) {
        std::vector<int16_t> a = offline_render(10000000, filter);
        std::vector<int16_t> b = offline_render(10000000, filter);
        std::vector<int16_t> c = offline_render(1234567, filter);
        // A second of sound, less the resampler's delay.
        ASSERT_GT(a.size(), filter == OfflineFilter::device ? 47900u : 47000u);
        EXPECT_EQ(a, b);
        size_t n = std::min(a.size(), c.size());
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + std::ptrdiff_t(n), c.begin()));
        int peak = 0;
        for (int16_t s : a) peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 1000); // the tune is audible
    }
}

TEST(SoundOut, LiveChainOnAnIdealClockPlaysTheOfflineSamples) {
    std::vector<int16_t> offline = offline_render(5000000, OfflineFilter::device);
    // Callbacks of 512 frames, exactly on time, from 0.2 s on.
    manual_clock_ns = 200000000;
    sound_open_manual(48000, 512, manual_clock);
    queue_tune();
    std::vector<int16_t> block(512);
    int matched = 0;
    for (int i = 0; i < 60; i++) {
        sound_live_pull(block.data(), 512);
        uint64_t end = sound_stats().frames; // output index just past this block
        // Its last sample is the sound of (now - sound_live_delay_ns).
        double lag = double(manual_clock_ns) / 1e9 - double(end - 1) / 48000;
        EXPECT_NEAR(lag, double(sound_live_delay_ns(48000)) / 1e9, 0.00005) << "callback " << i;
        ASSERT_LE(end, offline.size());
        EXPECT_TRUE(
            std::equal(block.begin(), block.end(), offline.begin() + std::ptrdiff_t(end - 512)))
            << "callback " << i;
        matched++;
        manual_clock_ns += 512 * 1000000000LL / 48000;
    }
    SoundStats st = sound_stats();
    sound_close();
    EXPECT_EQ(matched, 60);
    EXPECT_EQ(st.underruns, 0u);
    EXPECT_EQ(st.late_writes, 0u);
    EXPECT_EQ(st.drift_ppm, 0.0);
}

TEST(SoundOut, LiveCallbackAllocatesNothingOnceRunning) {
    // Callbacks of 64 frames with notes written between them, as the tracker plays: after the
    // first second, ten seconds of callbacks allocate nothing (the audio thread never waits for
    // the allocator), and the chain stays on its target.
    manual_clock_ns = 200000000;
    sound_open_manual(48000, 64, manual_clock);
    for (const ChipWrite &w : setup) sound_write(manual_clock_ns, w.reg, w.val);
    std::vector<int16_t> block(64);
    int allocations = 0;
    for (int i = 0; i < 11 * 750; i++) {
        if (i % 20 == 0) { // a note every 27 ms
            sound_write(manual_clock_ns, 0xA0, uint8_t(0x41 + i % 97));
            sound_write(manual_clock_ns + 35000, 0xB0, uint8_t(i % 40 ? 0x32 : 0x12));
        }
        if (i >= 750) allocation_count_begin();
        sound_live_pull(block.data(), 64);
        if (i >= 750) allocations += allocation_count_end();
        manual_clock_ns += 64 * 1000000000LL / 48000;
    }
    SoundStats st = sound_stats();
    sound_close();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(st.underruns, 0u);
    EXPECT_EQ(st.late_writes, 0u);
}

TEST(SoundOut, NoDeviceSaysSoOnceAndGoesOnSilently) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testing::internal::CaptureStderr();
    bool first = sound_open_live(48000, 512, manual_clock);
    bool second = sound_open_live(48000, 512, manual_clock);
    std::string err = testing::internal::GetCapturedStderr();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(first);
    EXPECT_FALSE(second);
    EXPECT_FALSE(sound_is_live());
    size_t at = err.find("no audio device (");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_NE(err.find("); playing silently\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("no audio device", at + 1), std::string::npos) << "said twice: " << err;
    sound_write(0, 0xB0, 0x32); // dropped, harmlessly
    EXPECT_EQ(sound_offline_available(), 0u);
}

TEST(SoundOut, LiveChainFollowsMachineTimeWhenTheDeviceClockDrifts) {
    // The device plays 512 frames per callback; machine time between callbacks is that much,
    // give or take the device clock's error. Some devices call back in pairs.
    struct Case {
        double device_ppm;
        bool pairs;      // two callbacks at once, then a pause of two periods
        int start_burst; // extra callbacks at once at the start, filling the device's buffers
    } cases[] = {{-300, false, 0}, {0, false, 0}, {300, false, 0}, {0, true, 0}, {100, true, 3}};
    for (const Case &c : cases) {
        std::string what = std::to_string(c.device_ppm) + " ppm" + (c.pairs ? ", in pairs" : "") +
                           (c.start_burst ? ", burst at start" : "");
        manual_clock_ns = 1000000000;
        sound_open_manual(48000, 512, manual_clock);
        std::vector<int16_t> block(512);
        double period_ns = 512 * 1e9 / 48000 / (1 + c.device_ppm * 1e-6);
        double clock = double(manual_clock_ns);
        double worst_lag = 0;
        int64_t least_lag = INT64_MAX;
        for (int i = 0; i < c.start_burst; i++) sound_live_pull(block.data(), 512);
        for (int i = 0; i < 3000; i++) { // half a minute
            sound_live_pull(block.data(), 512);
            // Chip samples rendered short of present - latency: never fewer than none.
            int64_t lag =
                opl2_samples_before(manual_clock_ns - kLatencyNs) - sound_stats().chip_samples;
            least_lag = std::min(least_lag, lag);
            // With pairs, the first of the two leaves a buffer more; the second is the one the
            // chain keeps on its target.
            if (i > 1500 && !(c.pairs && i % 2 == 0))
                worst_lag = std::max(worst_lag, std::abs(double(lag - sound_live_headroom)) /
                                                    opl2_sample_rate);
            clock += c.pairs ? (i % 2 ? 2 * period_ns : 0) : period_ns;
            manual_clock_ns = int64_t(clock);
        }
        EXPECT_GE(least_lag, 0) << what;
        SoundStats st = sound_stats();
        sound_close();
        EXPECT_EQ(st.underruns, 0u) << what;
        EXPECT_LT(worst_lag, 0.0005) << what; // within 0.5 ms of its target
        if (c.device_ppm != 0 && !c.pairs) {
            EXPECT_NE(st.drift_ppm, 0.0) << what;
        }
    }
}

namespace {
int64_t fixed_clock() {
    return 1000000000;
}
} // namespace

TEST(AudioDevice, OpensWhatItGotAndClosesCleanly) {
    // SDL's dummy driver stands in for a sound card: it takes the settings and pulls in the
    // background. Nothing here waits for it.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioDeviceSpec spec;
    spec.rate = 44100;
    spec.frames = 256;
    spec.channels = 2;
    bool opened = audio_device_open(
        spec, [](void *, int16_t *out, int frames) { std::fill(out, out + frames, int16_t(0)); },
        nullptr);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(audio_device_is_open());
    EXPECT_EQ(audio_device_rate(), 44100);
    EXPECT_EQ(audio_device_frames(), 256);
    audio_device_start();
    audio_device_close();
    EXPECT_FALSE(audio_device_is_open());
    // The whole live chain on it.
    EXPECT_TRUE(sound_open_live(48000, 512, fixed_clock));
    EXPECT_TRUE(sound_is_live());
    sound_write(fixed_clock(), 0xB0, 0x32);
    sound_close();
    EXPECT_FALSE(sound_is_live());
    unsetenv("SDL_AUDIODRIVER");
}

TEST(SoundOut, OfflineOutputGoesToAWavFile) {
    std::vector<int16_t> want = offline_render(1000000000); // the whole tune at once
    std::string path = testing::TempDir() + "sound_out_test_" + std::to_string(getpid()) + ".wav";
    sound_open_offline(48000);
    queue_tune();
    sound_offline_render_until(1000000000);
    std::string error;
    ASSERT_TRUE(sound_offline_write_wav(path, error)) << error;
    EXPECT_EQ(sound_offline_available(), 0u); // taken
    sound_close();
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(info.samplerate, 48000);
    EXPECT_EQ(info.channels, 1);
    std::vector<int16_t> got(size_t(info.frames));
    EXPECT_EQ(sf_read_short(f, got.data(), info.frames), info.frames);
    sf_close(f);
    std::remove(path.c_str());
    EXPECT_EQ(got, want);
    // Into a folder that does not exist: an error, no crash, nothing taken.
    sound_open_offline(48000);
    queue_tune();
    sound_offline_render_until(100000000);
    size_t before = sound_offline_available();
    EXPECT_FALSE(sound_offline_write_wav("/nonexistent-folder/x.wav", error));
    EXPECT_NE(error.find("/nonexistent-folder/x.wav"), std::string::npos) << error;
    EXPECT_EQ(sound_offline_available(), before);
    sound_close();
}

TEST(AudioDevice, UnderrunsAreCountedOnTheAudioThreadAndToldOnTheMainThread) {
    // The pull function reports an underrun on every callback; nothing reaches stderr from the
    // audio thread, and the main thread's report tells them, once for a burst of them.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AudioDeviceSpec spec;
    spec.frames = 256;
    spec.program = "probe";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(audio_device_open(
        spec,
        [](void *, int16_t *out, int frames) {
            std::fill(out, out + frames, int16_t(0));
            audio_device_note_underrun();
        },
        nullptr));
    audio_device_start();
    // Waits for callbacks, whenever they come (no time limit but the test's own).
    while (audio_device_underruns() < 3) usleep(1000);
    std::string from_callbacks = testing::internal::GetCapturedStderr();
    testing::internal::CaptureStderr();
    audio_device_report();
    audio_device_report(); // nothing new to tell so soon
    std::string told = testing::internal::GetCapturedStderr();
    audio_device_close();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(from_callbacks, "");
    EXPECT_EQ(told.find("probe: audio underrun ("), 0u) << told;
    EXPECT_EQ(told.find("underrun", told.find("underrun") + 1), std::string::npos) << told;
}

TEST(AudioDevice, GapsAreCountedWhenTheDeviceRanDryNotForBursts) {
    // Callbacks of 256 frames at 48000 Hz (5.33 ms apart when steady), in various patterns.
    const double period = 256.0 / 48000;
    struct Case {
        const char *what;
        std::vector<double> gaps; // seconds between callbacks, repeated
        int expected_gaps;        // over 1000 callbacks
    } cases[] = {
        {"steady", {period}, 0},
        {"device clock 2 % fast", {period / 1.02}, 0},
        {"device clock 2 % slow", {period * 1.02}, 0},
        {"bursts of four, then a pause", {0, 0, 0, 4 * period}, 0},
        {"one late by a buffer, then on time", {2 * period, 0, period, period}, 0},
        {"one in 25 late by three buffers", std::vector<double>(24, period), 40},
    };
    cases[5].gaps.push_back(3 * period);
    for (const Case &c : cases) {
        double held = 0;
        int gaps = 0;
        for (int i = 0; i < 1000; i++)
            gaps += device_gap_step(held, i == 0 ? 0 : c.gaps[size_t(i) % c.gaps.size()], 256,
                                    48000, 0);
        EXPECT_EQ(gaps, c.expected_gaps) << c.what;
    }
}

TEST(AudioDevice, ThroughAnAudioServerEveryCallbackLaterThanItsBufferIsAGap) {
    // 128 frames, the server asked to hold 6 ms (288 frames): the device is full after every
    // callback. Jittery callbacks for a minute give no credit, so a callback 3 ms later than the
    // server's buffer lasts is counted however long the device ran before it.
    const double period = 128.0 / 48000, buffer = 0.006;
    const double capacity = device_capacity("pulseaudio", 128, 48000, 6);
    EXPECT_EQ(capacity, 288);
    EXPECT_EQ(device_capacity("alsa", 128, 48000, 6), 0); // not known
    double held = 0;
    int gaps = 0;
    uint32_t seed = 1;
    for (int i = 0; i < 22500; i++) { // a minute of callbacks up to 1 ms early or late
        seed = seed * 1664525u + 1013904223u;
        double jitter = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.002;
        gaps += device_gap_step(held, period + (i % 2 ? jitter : -jitter), 128, 48000, capacity);
    }
    EXPECT_EQ(gaps, 0);
    EXPECT_TRUE(device_gap_step(held, buffer + 0.003, 128, 48000, capacity));
    EXPECT_FALSE(device_gap_step(held, 0, 128, 48000, capacity)); // the server's burst after it
    EXPECT_FALSE(device_gap_step(held, buffer, 128, 48000, capacity)); // just in time
    // The old account, on the same callbacks, had built up enough credit to miss it.
    double old = 0;
    seed = 1;
    for (int i = 0; i < 22500; i++) {
        seed = seed * 1664525u + 1013904223u;
        double jitter = (double(seed >> 8) / double(1 << 24) - 0.5) * 0.002;
        device_gap_step(old, period + (i % 2 ? jitter : -jitter), 128, 48000, 0);
    }
    EXPECT_FALSE(device_gap_step(old, buffer + 0.003, 128, 48000, 0));
}

namespace {
std::vector<int16_t> read_wav(const std::string &path, int *rate = nullptr) {
    SF_INFO info{};
    SNDFILE *f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return {};
    std::vector<int16_t> got(size_t(info.frames));
    sf_read_short(f, got.data(), info.frames);
    sf_close(f);
    if (rate) *rate = info.samplerate;
    return got;
}
} // namespace

TEST(SoundOut, StreamedOutputIsTheOfflineRender) {
    // Rendered in steps of 10 ms, as the headless capture does at every timer tick.
    std::vector<int16_t> want = offline_render(10000000);
    std::string path = testing::TempDir() + "stream_test_" + std::to_string(getpid()) + ".wav";
    sound_open_offline(48000);
    queue_tune();
    std::string error;
    ASSERT_TRUE(sound_offline_stream_begin(path, error)) << error;
    for (int64_t t = 0; t <= 1000000000; t += 10000000) sound_offline_render_until(t);
    EXPECT_EQ(read_wav(path), std::vector<int16_t>{}) << "not in place before the end";
    ASSERT_TRUE(sound_offline_stream_end(error)) << error;
    sound_close();
    int rate = 0;
    // The render, and then the resampler's delay: the file is as long as the second rendered.
    std::vector<int16_t> got = read_wav(path, &rate);
    ASSERT_EQ(got.size(), 48000u);
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
    EXPECT_EQ(rate, 48000);
    std::remove(path.c_str());
    // Into a folder that does not exist: an error at the start, no crash.
    sound_open_offline(48000);
    EXPECT_FALSE(sound_offline_stream_begin("/nonexistent-folder/x.wav", error));
    EXPECT_NE(error.find("/nonexistent-folder/x.wav"), std::string::npos) << error;
    sound_close();
}

TEST(SoundOut, StreamedCaptureHoldsTheSameMemoryWhateverItsLength) {
    // Three minutes of notes, streamed at 22050 Hz (through a halving stage) and 48000 Hz: what
    // the chain holds after the first ten seconds is what it holds at the end.
    for (int rate : {22050, 48000}) {
        std::string path = testing::TempDir() + "stream_mem_" + std::to_string(getpid()) + ".wav";
        sound_open_offline(rate);
        for (const ChipWrite &w : setup) sound_write(w.time_ns, w.reg, w.val);
        std::string error;
        ASSERT_TRUE(sound_offline_stream_begin(path, error)) << error;
        size_t early = 0, late = 0;
        const int64_t tick = 20000000, first = 10000000000, end = 180000000000;
        for (int64_t t = 0, i = 0; t <= end; t += tick, i++) {
            sound_write(t, 0xA0, uint8_t(0x41 + 7 * (i % 20)));
            sound_write(t + 35000, 0xB0, uint8_t((i & 1) ? 0x12 : 0x32));
            sound_offline_render_until(t);
            size_t &peak = t < first ? early : late;
            peak = std::max(peak, sound_offline_buffered_bytes());
        }
        ASSERT_TRUE(sound_offline_stream_end(error)) << error;
        sound_close();
        EXPECT_LE(late, early) << rate << " Hz";
        EXPECT_LT(early, 1000000u) << rate << " Hz"; // unstreamed: 5.8 MB a minute
        // And the file holds all of it.
        EXPECT_NEAR(double(read_wav(path).size()), 180.0 * rate, rate * 0.01) << rate << " Hz";
        std::remove(path.c_str());
    }
}
