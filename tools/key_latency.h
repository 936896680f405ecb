#pragma once
// Measuring how long a note key takes to sound, on a simulated audio device.
//
// The tracker runs on the virtual clock exactly as it does live: a key event goes into the
// keyboard queue, the keyboard interrupt handler and the main loop's key dispatch take it,
// the note path writes the chip, and the writes go to the live sound chain. A MIDI note-on
// goes into the MIDI input's queue as RtMidi's thread puts it there, is parsed at the input
// poll point that it wakes, and the main loop's note events take it. The audio device
// is simulated: it pulls `frames` samples every frames / rate seconds of machine time, and
// plays each buffer after `extra_buffers` more it already holds (a real device typically holds
// one). The latency of a press is the time from the key event to the moment the first
// non-silent sample of the note is played.
//
// The callback-jitter simulation runs the sound chain alone on an uneven device clock (drift,
// late callbacks, callbacks in pairs, a burst at the start) with a stream of notes written at
// the times the program would write them, and counts what the listener would notice.
#include <cstdint>

#include "platform/settings.h"
#include "platform/sound/sound_out.h"

struct KeyLatencySetup {
    int rate = static_cast<int>(kAudioRateSetting.fallback);
    int frames = static_cast<int>(kAudioFramesSetting.fallback);
    int extra_buffers = 1; // buffers the device holds besides the one being filled
    int chain_latency_ms = sound_default_latency_ms; // the live chain's latency (the tracker's)
    bool edit = true;  // edit mode (the pattern's note entry), else jam mode
    bool midi = false; // the note comes from a MIDI keyboard (note-on 36, C-2, as Z)
    int phases = 64;   // key presses, spread evenly over one callback period
};

struct KeyLatencyFigures {
    int presses = 0;
    int heard = 0;             // presses whose note was heard
    int not_silent_before = 0; // presses made while the device still played sound
    double min_ms = 0, mean_ms = 0, worst_ms = 0; // key event to first sounding sample
    double write_worst_ms = 0;                    // key event to the key-on write
};

// Samples of at least this size (of 32767) count as sound.
constexpr int kSoundThreshold = 16;

// Starts the headless machine the first time (the tracker's handlers on their vectors).
void key_latency_start_machine();
KeyLatencyFigures measure_key_latency(const KeyLatencySetup &setup);

struct JitterCase {
    const char *name;
    double device_ppm; // device clock against machine time
    double jitter_ms;  // each callback comes up to this much late (evenly spread)
    double spike_ms;   // now and then one comes this much late
    int spike_every;   // callbacks between spikes (0 = none)
    bool pairs;        // two callbacks at once, then a pause of two periods
    int start_burst;   // extra callbacks at once at the start
};

struct JitterFigures {
    uint64_t underruns = 0;   // gaps the sound chain padded
    uint64_t late_writes = 0; // writes applied after their sample was made (timing damage)
    uint64_t device_gaps = 0; // callbacks later than the device's held sound lasts
};

// Runs `seconds` of machine time.
JitterFigures simulate_callback_jitter(int rate, int frames, int extra_buffers,
                                       int chain_latency_ms, const JitterCase &c, double seconds);

// The cases the probe and the tests use.
extern const JitterCase kJitterCases[];
extern const int kJitterCaseCount;
