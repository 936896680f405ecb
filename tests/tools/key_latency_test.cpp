// A note key pressed while nothing plays sounds within 20 ms at the tracker's default audio
// buffer, on a device that holds one more buffer of the same size; and the measurement itself
// follows the buffer size and the device's buffering as it should.
#include "tools/key_latency.h"

#include "platform/platform.h"
#include "platform/sound/sound_out.h"

#include <gtest/gtest.h>

#include <string>

namespace {
KeyLatencySetup at_default(bool edit) {
    PlatformOptions defaults;
    KeyLatencySetup s;
    s.rate = defaults.audio_rate;
    s.frames = defaults.audio_frames;
    s.extra_buffers = 1;
    s.edit = edit;
    return s;
}
} // namespace

TEST(KeyLatency, NoteKeySoundsWithin20msAtTheDefaultBuffer) {
    for (bool edit : {true, false}) {
        KeyLatencyFigures f = measure_key_latency(at_default(edit));
        std::string what = edit ? "note entry" : "jam mode";
        EXPECT_EQ(f.presses, 64) << what;
        EXPECT_EQ(f.heard, f.presses) << what;
        EXPECT_EQ(f.not_silent_before, 0) << what;
        EXPECT_LT(f.worst_ms, 20.0) << what;
        EXPECT_LT(f.write_worst_ms, 1.0) << what; // the key reaches the chip at once
    }
}

TEST(KeyLatency, AMidiNoteSoundsNoLaterThanTheSameNoteFromTheKeyboard) {
    // The MIDI note-on reaches the chip no later than the note key (its path has no keyboard
    // interrupt); from the write on both are the same sound chain, whose first sounding
    // sample can fall one device sample either way with the chain's phase at the press.
    for (bool edit : {true, false}) {
        KeyLatencySetup s = at_default(edit);
        KeyLatencyFigures key = measure_key_latency(s);
        s.midi = true;
        KeyLatencyFigures midi = measure_key_latency(s);
        const double sample_ms = 1000.0 / s.rate;
        std::string what = edit ? "note entry" : "jam mode";
        EXPECT_EQ(midi.heard, midi.presses) << what;
        EXPECT_EQ(midi.not_silent_before, 0) << what;
        EXPECT_LE(midi.write_worst_ms, key.write_worst_ms) << what;
        EXPECT_LE(midi.mean_ms, key.mean_ms + sample_ms) << what;
        EXPECT_LE(midi.worst_ms, key.worst_ms + sample_ms) << what;
        EXPECT_LT(midi.worst_ms, 20.0) << what;
    }
}

TEST(KeyLatency, FollowsTheBufferAndTheDeviceHolding) {
    // Key to sound is the key-on write, the chain's delay (its latency, headroom and the
    // resampler's look-ahead), the buffer being filled and the buffers the device holds: here
    // within a millisecond of that sum.
    struct Case {
        int frames, extra_buffers;
    } cases[] = {{256, 0}, {256, 1}, {512, 1}, {1024, 0}};
    for (const Case &c : cases) {
        KeyLatencySetup s;
        s.frames = c.frames;
        s.extra_buffers = c.extra_buffers;
        s.phases = 16;
        KeyLatencyFigures f = measure_key_latency(s);
        std::string what = std::to_string(c.frames) + " frames +" + std::to_string(c.extra_buffers);
        double expected = f.write_worst_ms +
                          double(sound_live_delay_ns(s.rate, s.chain_latency_ms)) / 1e6 +
                          (1 + c.extra_buffers) * c.frames * 1000.0 / s.rate;
        ASSERT_EQ(f.heard, f.presses) << what;
        EXPECT_NEAR(f.worst_ms, expected, 1.0) << what;
        EXPECT_GT(f.min_ms, expected - 2.0) << what;
    }
}

TEST(KeyLatency, DefaultBufferSurvivesUnevenCallbacks) {
    // On the device the tracker asks for by default, late and drifting callbacks never leave
    // a gap, and once settled the chain applies every write at its own sample.
    PlatformOptions defaults;
    for (int i = 0; i < kJitterCaseCount; ++i) {
        const JitterCase &c = kJitterCases[i];
        JitterFigures f =
            simulate_callback_jitter(defaults.audio_rate, defaults.audio_frames, 1, 5, c, 10);
        EXPECT_EQ(f.underruns, 0u) << c.name;
        EXPECT_EQ(f.device_gaps, 0u) << c.name;
    }
    // A device whose callbacks come later than its held sound lasts is counted: the probe
    // sees what it reports.
    JitterFigures small = simulate_callback_jitter(48000, 128, 1, 5, kJitterCases[2], 10);
    EXPECT_GT(small.device_gaps, 0u);
}
