#pragma once
// The audio output device (SDL2), pulled by a callback on SDL's audio thread.
//
// One device for the program. The callback fills mono 16-bit frames; with two channels the
// device layer copies each frame to both. If no device can be opened (no sound hardware, no
// audio server, as in CI), audio_device_open says so once on standard error and returns false;
// the program goes on without sound.
#include <cstdint>
#include <string>

#include "platform/settings.h"

// Fills `frames` mono samples at the device rate. Runs on the audio thread.
using AudioPullFn = void (*)(void *ctx, int16_t *out, int frames);

struct AudioDeviceSpec {
    int rate = static_cast<int>(kAudioRateSetting.fallback);     // frames per second asked for
    int frames = static_cast<int>(kAudioFramesSetting.fallback); // buffer (a power of two is best)
    int server_ms = 0;            // what an audio server is asked to hold (0: audio_server_ms)
    int channels = 1;             // 1 or 2
    const char *program = "vemo"; // names the program in messages
};

// What an audio server (PulseAudio: PULSE_LATENCY_MSEC) is asked to hold by default, in ms:
// kServerMs, and at least two device buffers (rounded up). Less breaks the sound on a loaded
// machine: through PulseAudio at 64 frames, 4 ms held a tone with some 680 gaps in 10 minutes
// beside a parallel build and busy processes on every core, 8 ms (README).
constexpr int kServerMs = 8;
int audio_server_ms(int frames, int rate);
// The same in device buffers of `frames` (rounded to the nearest).
int audio_server_buffers(int frames, int rate);

// Opens the device, paused: look at the rate and buffer it got (audio_device_rate/_frames),
// prepare for them, then audio_device_start. Returns false (after one message on stderr, the
// first time) when no device can be had or the settings are out of range (kAudioRateSetting,
// kAudioFramesSetting of platform/settings.h; channels 1..2).
bool audio_device_open(const AudioDeviceSpec &spec, AudioPullFn pull, void *ctx);
// Why the last audio_device_open found no device (the reason its message named), so that a
// program without a terminal can show it too; "" when the last open succeeded or none was tried.
const std::string &audio_device_missing();
// Starts the callbacks.
void audio_device_start();
// Stops and closes the device (nothing if none is open); reports underruns on stderr.
void audio_device_close();
bool audio_device_is_open();
// The rate and buffer the device actually runs at (0 when none is open).
int audio_device_rate();
int audio_device_frames();
// Keeps the callback from running while held (for state shared with the main thread).
void audio_device_lock();
void audio_device_unlock();

// Parking, for a program that has nothing to play: the callbacks stop altogether until
// audio_device_unpark (SDL's own pause keeps its audio thread waking up to play silence). Both
// are called from the same thread, never from the callback; the device plays nothing meanwhile,
// and the first callbacks after it start the device's account afresh, as at the start, so the
// stretch is no underrun. Closing the device unparks it first.
void audio_device_park();
void audio_device_unpark();
bool audio_device_parked();

// Underruns: callbacks that came too late for the device to play on without a gap, and those
// the pull function reported itself (it could not supply sound in time). Counted on the audio
// thread; audio_device_report, called from the main thread, shows new ones on stderr, at most
// every few seconds, so that a stalled stderr never holds up the sound. The total is shown at
// close.
uint64_t audio_device_underruns();
void audio_device_report();
// Called by a pull function that had to pad its output.
void audio_device_note_underrun();

// The device's account, kept by each callback: `held` is what the device still holds (frames)
// after the callback before; this one came `elapsed_s` after it and hands over `frames` more.
// Returns true when the device had run dry before it: a gap the listener heard.
//
// Where the device's capacity is known (`capacity` frames > 0: through PulseAudio, the buffer
// asked of the server), the device is full after every callback, for an audio server calls
// back as soon as it has room for a buffer: a callback that comes later than the capacity lasts
// (and half a millisecond) found it dry. Callbacks that came early or in a burst give no credit
// that would hide a later gap (the old account, below, built such credit up from the jitter of
// the callbacks, to 100 ms, and missed a 3 ms gap at 128 frames).
//
// Otherwise: every callback adds its frames, time takes them away at the device rate. A device
// plays one buffer while the callback fills the next, so a callback that finds the account
// short by more than a buffer (and a few milliseconds) came after the device had run dry.
// Callbacks in a burst only add to the account, capped at what a device plausibly holds (8
// buffers or 100 ms).
bool device_gap_step(double &held, double elapsed_s, int frames, int rate, double capacity);
// The device's capacity for buffers of `frames` through `driver` (SDL's name), `pulse_ms` the
// buffer asked of an audio server; 0 when not known.
double device_capacity(const char *driver, int frames, int rate, int pulse_ms);

// The audio thread's scheduling, as the first callback set it: "SCHED_FIFO 10" (real time),
// "SCHED_RR 10", "nice -10", or "normal" where the system granted nothing more. Empty before
// the first callback.
const char *audio_device_thread_priority();
