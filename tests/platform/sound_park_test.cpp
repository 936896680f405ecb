// Parking the audio device while nothing sounds: the chain parks only after a stretch of exact
// silence with nothing that could still sound, the next write wakes it, and the note then sounds
// as soon as on a device that never stopped, with no underrun and no late write. The device
// layer's park holds the callbacks back altogether and resumes without counting a gap.
#include "platform/sound/audio_device.h"
#include "platform/sound/sound_out.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 48000, kFrames = 256;
constexpr int64_t kPeriodNs = int64_t(kFrames) * 1000000000 / kRate;

int64_t g_clock = 0;
int64_t clock_now() {
    return g_clock;
}

// Channel 0 with a tone that sounds at once on key-on and holds while the key is down; `attack`
// is the attack rate nibble.
void write_voice(int64_t t, int attack = 0xF) {
    const uint8_t regs[] = {0x20, 0x23, 0x40, 0x43, 0x60, 0x63, 0x80, 0x83, 0xC0, 0xA0};
    const uint8_t vals[] = {0x21, 0x21, 0x10, 0x00, 0x00, 0x00, 0x0F, 0x0F, 0x06, 0x41};
    for (size_t i = 0; i < sizeof regs; i++) {
        uint8_t v = vals[i];
        if (regs[i] == 0x60 || regs[i] == 0x63) v = uint8_t(attack << 4);
        sound_write(t, regs[i], v);
    }
}

// The simulated device: a callback every period, none while parked; unparked, it calls back at
// once and then every period from there (as SDL's audio thread does once let go). The program
// looks at the idle state after every callback, as the tracker does before each wait.
struct Device {
    std::vector<int16_t> block = std::vector<int16_t>(kFrames);
    int callbacks = 0;
    int64_t first_sound_ns = -1; // when the first non-silent sample is played

    void pull() {
        sound_live_pull(block.data(), kFrames);
        callbacks++;
        for (int i = 0; i < kFrames && first_sound_ns < 0; i++)
            // The block plays after the one the device holds: from one period on.
            if (block[size_t(i)] != 0)
                first_sound_ns = g_clock + kPeriodNs + i * kPeriodNs / kFrames;
    }
    // Runs until machine time `until`.
    void run(int64_t until) {
        while (g_clock < until) {
            if (!sound_parked()) pull();
            sound_idle_poll();
            g_clock += kPeriodNs;
        }
    }
};

// A note keyed at machine time `key_ns`, after a second and a half of silence (`idle`: with the
// program looking at the idle state, so that the device parks); returns key to sound.
double note_latency_ms(bool idle, int64_t key_ns, SoundStats *stats = nullptr) {
    sound_open_manual(kRate, kFrames, clock_now);
    int64_t t = 1000000000; // the device's callbacks are due at t, t + period, ...
    g_clock = t;
    write_voice(t);
    Device dev;
    for (; t < key_ns; t += kPeriodNs) {
        g_clock = t;
        if (!sound_parked()) dev.pull();
        if (idle) sound_idle_poll();
    }
    bool was_parked = sound_parked();
    g_clock = key_ns;
    sound_write(key_ns, 0xB0, 0x32);
    EXPECT_EQ(was_parked, idle);
    EXPECT_FALSE(sound_parked()) << "a write wakes the device at once";
    if (was_parked) {
        dev.pull(); // the device calls back at once, and from there on every period
        t = key_ns + kPeriodNs;
    }
    for (int i = 0; i < 400; i++, t += kPeriodNs) { // two seconds of the note
        g_clock = t;
        dev.pull();
    }
    if (stats) *stats = sound_stats();
    sound_close();
    EXPECT_GE(dev.first_sound_ns, 0) << "the note was not heard";
    return double(dev.first_sound_ns - key_ns) / 1e6;
}

} // namespace

TEST(SoundPark, ParksAfterASecondOfSilenceAndNotBefore) {
    g_clock = 1000000000;
    sound_open_manual(kRate, kFrames, clock_now);
    write_voice(g_clock);
    Device dev;
    int64_t start = g_clock;
    dev.run(start + sound_park_after_ns - 20 * kPeriodNs);
    EXPECT_FALSE(sound_parked());
    dev.run(start + sound_park_after_ns + 20 * kPeriodNs);
    EXPECT_TRUE(sound_parked());
    int callbacks = dev.callbacks;
    dev.run(g_clock + 10000000000LL); // ten seconds parked: no callback
    EXPECT_EQ(dev.callbacks, callbacks);
    EXPECT_TRUE(sound_parked());
    sound_close();
    EXPECT_FALSE(sound_parked());
}

TEST(SoundPark, ANoteAfterParkingSoundsAsSoonAsOnARunningDevice) {
    // Key presses at several places within a callback period.
    for (int64_t offset : {int64_t(0), kPeriodNs / 3, kPeriodNs * 2 / 3}) {
        int64_t key = 4000000000LL + offset;
        SoundStats parked{}, running{};
        double after_park = note_latency_ms(true, key, &parked);
        double awake = note_latency_ms(false, key, &running);
        EXPECT_LT(after_park, 20.0) << offset;
        EXPECT_LE(after_park, awake + 0.5) << offset;
        EXPECT_EQ(parked.underruns, 0u) << offset;
        EXPECT_EQ(parked.late_writes, 0u) << offset;
        EXPECT_EQ(running.underruns, 0u) << offset;
    }
}

TEST(SoundPark, StaysAwakeWhileAnythingCanStillSound) {
    struct Case {
        const char *what;
        void (*writes)(int64_t t);
    } cases[] = {
        {"a held note",
         [](int64_t t) {
             write_voice(t);
             sound_write(t, 0xB0, 0x32);
         }},
        {"a note decayed to silence with its key still down",
         [](int64_t t) {
             write_voice(t);
             sound_write(t, 0x20, 0x01); // no sustain: the envelope goes on down at once
             sound_write(t, 0x23, 0x01);
             sound_write(t, 0xB0, 0x32);
         }},
        {"a note in a slow attack, silent so far",
         [](int64_t t) {
             write_voice(t, 0x1);
             sound_write(t, 0xB0, 0x32);
         }},
        {"a write waiting for its time",
         [](int64_t t) {
             write_voice(t);
             sound_write(t + 60000000000LL, 0xB0, 0x32);
         }},
        {"the timer keying every operator (CSM)",
         [](int64_t t) {
             write_voice(t);
             sound_write(t, 0x08, 0x80);
             sound_write(t, 0x02, 0x00);
             sound_write(t, 0x04, 0x01);
         }},
    };
    for (const Case &c : cases) {
        g_clock = 1000000000;
        sound_open_manual(kRate, kFrames, clock_now);
        c.writes(g_clock);
        Device dev;
        bool ever_parked = false;
        while (g_clock < 4000000000LL) {
            dev.run(g_clock + kPeriodNs);
            ever_parked = ever_parked || sound_parked();
        }
        sound_close();
        EXPECT_FALSE(ever_parked) << c.what;
    }
}

TEST(SoundPark, AWriteFromAnotherThreadWakesTheDeviceAtTheNextLook) {
    g_clock = 1000000000;
    sound_open_manual(kRate, kFrames, clock_now);
    write_voice(g_clock);
    Device dev;
    dev.run(g_clock + 2 * sound_park_after_ns);
    ASSERT_TRUE(sound_parked());
    std::thread other([] { sound_write(g_clock, 0xB0, 0x32); });
    other.join();
    EXPECT_TRUE(sound_parked()); // only the thread that parked it lets it go
    sound_idle_poll();
    EXPECT_FALSE(sound_parked());
    sound_close();
}

TEST(AudioDevice, ParkedDeviceMakesNoCallbacksAndResumesWithoutAGap) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    static std::atomic<int> calls{0};
    calls = 0;
    AudioDeviceSpec spec;
    spec.frames = 256;
    ASSERT_TRUE(audio_device_open(
        spec,
        [](void *, int16_t *out, int frames) {
            std::fill(out, out + frames, int16_t(0));
            calls++;
        },
        nullptr));
    audio_device_start();
    while (calls < 10) usleep(1000); // whenever they come
    audio_device_park();
    EXPECT_TRUE(audio_device_parked());
    int parked_at = calls;
    usleep(100000); // twenty periods or so: a callback now would be a fault
    EXPECT_EQ(calls, parked_at);
    audio_device_unpark();
    EXPECT_FALSE(audio_device_parked());
    while (calls < parked_at + 10) usleep(1000);
    EXPECT_EQ(audio_device_underruns(), 0u) << "the parked stretch is no gap";
    audio_device_park();
    audio_device_close(); // closing a parked device lets its thread end
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_FALSE(audio_device_is_open());
}
