#include "platform/sound/audio_device.h"

#include <SDL2/SDL.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    double capacity = 0;        // what it can hold at most (device_capacity)
    int callbacks = 0;
    bool raised = false;    // the audio thread's priority was seen to (at the first callback)
    char priority[32] = {}; // what it got (audio_device_thread_priority)
    bool parked = false;    // the device lock is held to keep the callbacks back (main thread)
    bool restart = false;   // the next callback starts the account afresh (set while parked)
};

AudioDevice dev;

// The audio thread runs ahead of everything else the machine does where the system allows it:
// real-time scheduling (SDL asks for it, through RealtimeKit where that is how it is granted;
// otherwise the thread asks itself), else the lowest nice value it may have. Nothing is said
// when none is granted: the sound then holds as well as the machine's load lets it.
void raise_priority() {
    int policy = SCHED_OTHER;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &policy, &param);
    if (policy == SCHED_OTHER) {
        param.sched_priority =
            std::clamp(10, sched_get_priority_min(SCHED_FIFO), sched_get_priority_max(SCHED_FIFO));
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0)
            policy = SCHED_FIFO;
        else if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) == 0)
            policy = SCHED_RR;
    }
    if (policy == SCHED_FIFO || policy == SCHED_RR) {
        std::snprintf(dev.priority, sizeof dev.priority, "%s %d",
                      policy == SCHED_FIFO ? "SCHED_FIFO" : "SCHED_RR", param.sched_priority);
        return;
    }
    // The nice value of this thread alone (Linux keeps one for each thread).
    id_t self = id_t(gettid());
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, self);
    if (errno == 0 && nice > -10 && setpriority(PRIO_PROCESS, self, -10) == 0) nice = -10;
    if (errno != 0 || nice >= 0)
        std::snprintf(dev.priority, sizeof dev.priority, "normal");
    else
        std::snprintf(dev.priority, sizeof dev.priority, "nice %d", nice);
}

void count_device_gap(int frames) {
    uint64_t now = SDL_GetPerformanceCounter();
    double elapsed = 0;
    if (dev.callbacks > 0)
        elapsed = double(now - dev.last_callback) / double(SDL_GetPerformanceFrequency());
    // The first few callbacks are the device starting: an audio server may call once, then not
    // again for a second.
    if (device_gap_step(dev.held, elapsed, frames, dev.rate, dev.capacity) && dev.callbacks > 4)
        dev.underruns++;
    dev.last_callback = now;
    dev.callbacks++;
}

void SDLCALL callback(void *, Uint8 *stream, int len) {
    int frames = len / int(sizeof(int16_t)) / dev.channels;
    if (!dev.raised) {
        dev.raised = true;
        raise_priority();
    }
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
        if (dev.mono.size() < size_t(frames)) dev.mono.resize(size_t(frames)); // (not expected)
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

bool device_gap_step(double &held, double elapsed_s, int frames, int rate, double capacity) {
    if (capacity > 0) {
        // Full after every callback: dry when the callback came later than the device lasts.
        held = capacity;
        return elapsed_s * rate > capacity + 0.0005 * rate;
    }
    held -= elapsed_s * rate;
    bool gap = held < -(frames + 0.005 * rate);
    held = std::max(0.0, held) + frames;
    held = std::min(held, std::max(8.0 * frames, 0.1 * rate));
    return gap;
}

double device_capacity(const char *driver, int frames, int rate, int pulse_ms) {
    if (driver && std::strcmp(driver, "pulseaudio") == 0 && pulse_ms > 0)
        return std::max(double(frames), pulse_ms * 0.001 * rate);
    return 0;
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
    // whenever the audio thread is a little late. It is asked to hold spec.server_ms instead (by
    // default audio_server_ms). A setting of the user's own is left as it is.
    static const char *users = std::getenv("PULSE_LATENCY_MSEC"); // before the first open
    int server_ms = spec.server_ms > 0 ? spec.server_ms : audio_server_ms(spec.frames, spec.rate);
    if (users) {
        server_ms = std::atoi(users);
    } else {
        setenv("PULSE_LATENCY_MSEC", std::to_string(server_ms).c_str(), 1);
    }
    // Real-time scheduling for SDL's audio thread where it can be had
    // (audio_device_thread_priority).
    SDL_SetHint(SDL_HINT_THREAD_FORCE_REALTIME_TIME_CRITICAL, "1");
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
    dev.capacity = device_capacity(SDL_GetCurrentAudioDriver(), dev.frames, dev.rate, server_ms);
    dev.raised = false;
    dev.priority[0] = 0;
    // The callback's buffer for two channels, made now rather than on the audio thread.
    dev.mono.assign(size_t(dev.frames) * 2, 0);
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

const char *audio_device_thread_priority() {
    return dev.priority;
}

int audio_server_ms(int frames, int rate) {
    return std::max(kServerMs, (2 * frames * 1000 + rate - 1) / rate);
}

int audio_server_buffers(int frames, int rate) {
    return std::max(1, int(std::lround(audio_server_ms(frames, rate) * 0.001 * rate / frames)));
}

uint64_t audio_device_underruns() {
    return dev.underruns.load();
}
void audio_device_note_underrun() {
    dev.underruns++;
}
