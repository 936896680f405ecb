// A note key pressed while nothing plays sounds within 12 ms at the tracker's default audio
// buffer, on a device that holds what the audio server is asked to hold; and the measurement
// itself follows the buffer size and the device's buffering as it should.
#include "tools/key_latency.h"

#include "platform/platform.h"
#include "platform/sound/audio_device.h"
#include "platform/sound/sound_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {
KeyLatencySetup at_default(bool edit) {
    PlatformOptions defaults;
    KeyLatencySetup s;
    s.rate = defaults.audio_rate;
    s.frames = defaults.audio_frames;
    s.extra_buffers = audio_server_buffers(s.frames, s.rate) - 1; // what the server holds
    s.edit = edit;
    return s;
}
} // namespace

TEST(KeyLatency, NoteKeySoundsWithin12msAtTheDefaultBuffer) {
    for (bool edit : {true, false}) {
        KeyLatencyFigures f = measure_key_latency(at_default(edit));
        std::string what = edit ? "note entry" : "jam mode";
        EXPECT_EQ(f.presses, 64) << what;
        EXPECT_EQ(f.heard, f.presses) << what;
        EXPECT_EQ(f.not_silent_before, 0) << what;
        EXPECT_LT(f.worst_ms, 12.0) << what;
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
    // On the device the tracker asks for by default (the server holding audio_server_ms),
    // callbacks late by less than the buffers it holds beyond the one being filled never leave
    // a gap, and the chain never pads; later ones are gaps, counted (the probe sees what it
    // reports).
    PlatformOptions defaults;
    const int held = audio_server_buffers(defaults.audio_frames, defaults.audio_rate) - 1;
    const double spare_ms = held * defaults.audio_frames * 1000.0 / 48000;
    for (int i = 0; i < kJitterCaseCount; ++i) {
        const JitterCase &c = kJitterCases[i];
        JitterFigures f = simulate_callback_jitter(defaults.audio_rate, defaults.audio_frames, held,
                                                   sound_default_latency_ms, c, 10);
        EXPECT_EQ(f.underruns, 0u) << c.name;
        if (std::max(c.jitter_ms, c.spike_ms) < spare_ms)
            EXPECT_EQ(f.device_gaps, 0u) << c.name;
        else
            EXPECT_GT(f.device_gaps, 0u) << c.name;
    }
}
