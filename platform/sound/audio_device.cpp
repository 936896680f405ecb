#include "platform/sound/audio_device.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct AudioDevice {
    SDL_AudioDeviceID id = 0;
    AudioPullFn pull = nullptr;
    void *ctx = nullptr;
    int rate = 0, frames = 0, channels = 1;
    std::string program = "vemo";
    std::vector<int16_t> mono;
    bool subsystem = false;      // we initialised SDL's audio subsystem
    bool told_no_device = false; // the "no audio device" message was printed
    std::string missing;         // why the last open found no device; "" after a good one
    std::atomic<uint64_t> underruns{0};
    uint64_t reported = 0;      // underruns already shown on stderr (main thread)
    uint64_t last_report = 0;   // SDL performance counter at the last message (main thread)
    uint64_t last_callback = 0; // SDL performance counter at the previous callback
    double held = 0;            // frames the device still holds, as far as the callbacks show
    int callbacks = 0;
    bool parked = false;  // the device lock is held to keep the callbacks back (main thread)
    bool restart = false; // the next callback starts the account afresh (set while parked)
};

AudioDevice dev;

void count_device_gap(int frames) {
    uint64_t now = SDL_GetPerformanceCounter();
    double elapsed = 0;
    if (dev.callbacks > 0)
        elapsed = double(now - dev.last_callback) / double(SDL_GetPerformanceFrequency());
    // The first few callbacks are the device starting: an audio server may call once, then not
    // again for a second.
    if (device_gap_step(dev.held, elapsed, frames, dev.rate) && dev.callbacks > 4) dev.underruns++;
    dev.last_callback = now;
    dev.callbacks++;
}

void SDLCALL callback(void *, Uint8 *stream, int len) {
    int frames = len / int(sizeof(int16_t)) / dev.channels;
    if (dev.restart) {
        dev.restart = false;
        dev.callbacks = 0;
        dev.held = 0;
    }
    count_device_gap(frames);
    auto *out = reinterpret_cast<int16_t *>(stream);
    if (dev.channels == 1) {
        dev.pull(dev.ctx, out, frames);
    } else {
        if (dev.mono.size() < size_t(frames)) dev.mono.resize(size_t(frames));
        dev.pull(dev.ctx, dev.mono.data(), frames);
        for (int i = 0; i < frames; i++) out[2 * i] = out[2 * i + 1] = dev.mono[size_t(i)];
    }
}

bool no_device(const char *why) {
    dev.missing = why;
    if (!dev.told_no_device)
        std::fprintf(stderr, "%s: no audio device (%s); playing silently\n", dev.program.c_str(),
                     why);
    dev.told_no_device = true;
    return false;
}

} // namespace

bool device_gap_step(double &held, double elapsed_s, int frames, int rate) {
    held -= elapsed_s * rate;
    bool gap = held < -(frames + 0.005 * rate);
    held = std::max(0.0, held) + frames;
    held = std::min(held, std::max(8.0 * frames, 0.1 * rate));
    return gap;
}

bool audio_device_open(const AudioDeviceSpec &spec, AudioPullFn pull, void *ctx) {
    audio_device_close();
    dev.program = spec.program ? spec.program : "vemo";
    if (spec.rate < kAudioRateSetting.lo || spec.rate > kAudioRateSetting.hi ||
        spec.frames < kAudioFramesSetting.lo || spec.frames > kAudioFramesSetting.hi ||
        spec.channels < 1 || spec.channels > 2 || !pull)
        return no_device(("unsupported settings: " + std::to_string(spec.rate) + " Hz, " +
                          std::to_string(spec.frames) + " frames")
                             .c_str());
    // An audio server (PulseAudio) keeps about one buffer of sound by default: the sound breaks
    // whenever the audio thread is a little late. Two buffers ride out a late callback and add
    // only a buffer of delay. (A setting of the user's own is left as it is.)
    std::string server_ms = std::to_string((2 * spec.frames * 1000 + spec.rate - 1) / spec.rate);
    setenv("PULSE_LATENCY_MSEC", server_ms.c_str(), 0);
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return no_device(SDL_GetError());
        dev.subsystem = true;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = spec.rate;
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(spec.channels);
    want.samples = Uint16(spec.frames);
    want.callback = callback;
    dev.pull = pull;
    dev.ctx = ctx;
    // The rate and buffer size may differ from the request; the format and channels may not.
    dev.id = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (dev.id == 0) {
        std::string why = SDL_GetError();
        if (dev.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        dev.subsystem = false;
        return no_device(why.empty() ? "cannot open it" : why.c_str());
    }
    dev.rate = have.freq;
    dev.frames = have.samples;
    dev.channels = have.channels;
    dev.underruns = 0;
    dev.parked = dev.restart = false;
    dev.reported = 0;
    dev.callbacks = 0;
    dev.held = 0;
    dev.missing.clear();
    return true;
}

const std::string &audio_device_missing() {
    return dev.missing;
}

void audio_device_start() {
    if (dev.id) SDL_PauseAudioDevice(dev.id, 0);
}

void audio_device_close() {
    if (dev.id == 0) return;
    audio_device_unpark(); // the audio thread must run to end
    SDL_CloseAudioDevice(dev.id);
    dev.id = 0;
    if (dev.subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    dev.subsystem = false;
    uint64_t n = dev.underruns.load();
    if (n)
        std::fprintf(stderr, "%s: %llu audio underruns\n", dev.program.c_str(),
                     (unsigned long long)n);
    dev.rate = dev.frames = 0;
}

bool audio_device_is_open() {
    return dev.id != 0;
}
int audio_device_rate() {
    return dev.rate;
}
int audio_device_frames() {
    return dev.frames;
}

void audio_device_lock() {
    if (dev.id) SDL_LockAudioDevice(dev.id);
}

void audio_device_unlock() {
    if (dev.id) SDL_UnlockAudioDevice(dev.id);
}

// Holding the device's lock keeps SDL's audio thread asleep before its next callback: no
// wake-ups at all while parked.
void audio_device_park() {
    if (dev.id == 0 || dev.parked) return;
    SDL_LockAudioDevice(dev.id);
    dev.parked = true;
}

void audio_device_unpark() {
    if (dev.id == 0 || !dev.parked) return;
    dev.parked = false;
    dev.restart = true; // the callback reads it after the unlock
    SDL_UnlockAudioDevice(dev.id);
}

bool audio_device_parked() {
    return dev.parked;
}

void audio_device_report() {
    if (dev.id == 0) return;
    uint64_t n = dev.underruns.load();
    if (n == dev.reported) return;
    uint64_t now = SDL_GetPerformanceCounter();
    if (dev.reported != 0 && now - dev.last_report < 3 * SDL_GetPerformanceFrequency()) return;
    std::fprintf(stderr, "%s: audio underrun (%llu so far)\n", dev.program.c_str(),
                 (unsigned long long)n);
    dev.reported = n;
    dev.last_report = now;
}

uint64_t audio_device_underruns() {
    return dev.underruns.load();
}
void audio_device_note_underrun() {
    dev.underruns++;
}
