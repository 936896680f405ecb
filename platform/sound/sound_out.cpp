#include "platform/sound/sound_out.h"

#include "platform/files/file_replace.h"
#include "platform/sound/audio_device.h"
#include "platform/sound/device_clock.h"
#include "platform/sound/offline_resampler.h"
#include "platform/sound/resampler.h"
#include "platform/sound/sound_file.h"
#include "platform/sound/voice_scope.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

void stamped_chip_reset(StampedChip &sc) {
    opl2_reset(sc.chip);
    sc.pos = 0;
    sc.late_writes = 0;
}

namespace {

// The writes waiting for their samples, in an array that keeps its room: on the audio thread
// nothing is allocated once the chain has run a moment (a deque takes and frees a block every
// few dozen writes).
struct WriteQueue {
    std::vector<ChipWrite> w;
    size_t head = 0;

    bool empty() const { return head == w.size(); }
    size_t size() const { return w.size() - head; }
    const ChipWrite &front() const { return w[head]; }
    void pop_front() {
        if (++head == w.size()) clear();
    }
    void push_back(const ChipWrite &x) {
        if (head > 0 && w.size() == w.capacity()) { // room at the front: move down first
            w.erase(w.begin(), w.begin() + std::ptrdiff_t(head));
            head = 0;
        }
        w.push_back(x);
    }
    void clear() {
        w.clear();
        head = 0;
    }
};

enum class Mode { closed, live, manual, offline };

constexpr int64_t catch_up_limit = 4972; // samples (100 ms): further behind, skip ahead
// Samples (1 ms) the chip is kept behind (present - latency) beyond what each callback needs,
// so that a callback that comes earlier than the ones before finds its sound ready.
constexpr int64_t headroom = sound_live_headroom;
// The start: until a sound is played, or this much machine time after the first callback.
constexpr int64_t startup_ns = 250000000;

struct SoundOut {
    std::mutex mu; // guards mode, incoming and stats
    Mode mode = Mode::closed;
    std::vector<ChipWrite> incoming;
    SoundStats stats;
    int64_t quiet_since = -1;    // machine time since which the output has been silent, or -1
    bool parked = false;         // the device's callbacks are held back
    bool resumed = false;        // unparked: the next callback moves the chain to the present
    std::thread::id park_thread; // the thread that parked the device

    // The renderer's own state: the audio thread's while live, the caller's otherwise.
    WriteQueue queue;
    std::vector<ChipWrite> taken;
    StampedChip sc;
    Resampler rs;         // live and manual: the ratio follows the device's clock
    OfflineResampler ors; // offline: the renders' resampler
    bool offline = false;
    int64_t drop_until = 0; // offline: output samples before this one are dropped
    std::vector<int16_t> chip_buf;
    std::vector<int16_t> voice_buf; // the voices' own output for the scopes, while they are shown
    bool scopes_live = false;       // a live chain: the scopes may want its voices
    std::vector<int16_t> out_buf;   // offline output, from out_read on
    size_t out_read = 0;
    SoundFile *stream = nullptr; // offline output streamed to this file (platform/files)
    FileReplacement stream_out;
    std::string stream_name, stream_path; // the name it was begun with, the one it ends as
    SoundClock now = nullptr;
    int64_t latency_ns = 0;
    int frames = 0;
    bool synced = false;
    bool heard = false;     // a sample other than silence has been played
    int64_t started_at = 0; // machine time of the first callback
    DeviceClock clock;      // the device's rate and the chain's lag, followed
    double drift_ppm = 0;
    uint64_t frames_made = 0;
    uint64_t underruns = 0;
    int16_t last = 0;
    int64_t silent_since = -1; // the renderer's own copy of quiet_since
};

SoundOut so;

void take_incoming() {
    {
        std::lock_guard<std::mutex> lock(so.mu);
        so.taken.swap(so.incoming);
    }
    for (const ChipWrite &w : so.taken) so.queue.push_back(w);
    so.taken.clear();
}

constexpr int64_t render_block = 4096;

void write_stream();

// Renders the chip up to sample `end` into the resampler (offline: through it into the output,
// and on into the file while streaming); while the scopes are shown (live) with each voice's
// output apart, into their rings. The buffers are as large as a block from the start, so that
// the audio thread never allocates.
void render_to(int64_t end) {
    const bool scopes = so.scopes_live && voice_scope_wanted();
    while (so.sc.pos < end) {
        int64_t n = std::min<int64_t>(end - so.sc.pos, render_block);
        so.chip_buf.resize(size_t(n));
        if (scopes) {
            so.voice_buf.resize(9 * size_t(n));
            stamped_chip_run(so.sc, so.queue, so.sc.pos + n, so.chip_buf.data(),
                             so.voice_buf.data());
            voice_scope_add(so.voice_buf.data(), size_t(n));
        } else {
            stamped_chip_run(so.sc, so.queue, so.sc.pos + n, so.chip_buf.data());
        }
        if (!so.offline) {
            resampler_push(so.rs, so.chip_buf.data(), size_t(n));
            continue;
        }
        size_t at = so.out_buf.size();
        offline_resampler_push(so.ors, so.chip_buf.data(), size_t(n), so.out_buf);
        int64_t drop = std::min<int64_t>(int64_t(so.out_buf.size() - at),
                                         so.drop_until - int64_t(so.frames_made));
        if (drop > 0)
            so.out_buf.erase(so.out_buf.begin() + std::ptrdiff_t(at),
                             so.out_buf.begin() + std::ptrdiff_t(at) + drop);
        so.frames_made = uint64_t(so.ors.produced);
        if (so.stream) write_stream();
    }
}

size_t pull(int16_t *out, size_t max) {
    size_t got = resampler_pull(so.rs, out, max);
    so.frames_made += got;
    return got;
}

// Streaming: what is rendered and not yet taken goes to the file.
void write_stream() {
    size_t n = so.out_buf.size() - so.out_read;
    if (n > 0) sound_file_write(so.stream, so.out_buf.data() + so.out_read, n);
    so.out_buf.clear();
    so.out_read = 0;
}

void drop_stream() {
    if (!so.stream) return;
    sound_file_close(so.stream);
    so.stream = nullptr;
    replace_abandon(so.stream_out);
}

void publish_stats() {
    std::lock_guard<std::mutex> lock(so.mu);
    so.stats.rate = so.rs.out_rate;
    so.stats.chip_samples = so.sc.pos;
    so.stats.frames = so.frames_made;
    so.stats.late_writes = so.sc.late_writes;
    so.stats.underruns = so.mode == Mode::live ? audio_device_underruns() : so.underruns;
    so.stats.drift_ppm = so.drift_ppm;
    so.quiet_since = so.silent_since;
}

// Every operator released and silent, no key input waiting to key one and no timer that keys
// them (CSM): the chip stays silent until it is written to.
bool chip_stays_silent(const Opl2Chip &chip) {
    if ((chip.reg[0x08] & 0x80) && chip.t1_running) return false;
    for (const Opl2Operator &op : chip.op)
        if (op.state != opl2_release || op.ea != 0x3FF || op.key_normal || op.key_rhythm ||
            op.key_csm)
            return false;
    return true;
}

int64_t signed_samples_before(int64_t t);

// The chip through a stretch in which it stays silent, up to sample `end`: its counters (phases,
// noise, tremolo and vibrato, envelopes, timer) advance exactly as they would have had the
// device played on, at the cost of the chip's silent path; the samples, silence, are dropped.
void advance_silent_chip(int64_t end) {
    int16_t scratch[4096];
    while (so.sc.pos < end) {
        int64_t n = std::min<int64_t>(end - so.sc.pos, int64_t(std::size(scratch)));
        stamped_chip_run(so.sc, so.queue, so.sc.pos + n, scratch);
    }
}

// What the wake leaves for the first callback to render of the silent stretch: more than the
// callback's own look-ahead, so that it never has to move back.
constexpr int64_t resume_margin = 8192;

// Wakes a parked device (the caller holds no lock; it is the thread that parked it). While the
// device is still held back, this thread takes the chip through most of the silent stretch, so
// that the sound after it is the same as if the device had never stopped.
void unpark() {
    bool live;
    {
        std::lock_guard<std::mutex> lock(so.mu);
        if (!so.parked) return;
        live = so.mode == Mode::live;
    }
    advance_silent_chip(signed_samples_before(so.now() - so.latency_ns) - headroom - resume_margin);
    {
        std::lock_guard<std::mutex> lock(so.mu);
        so.parked = false;
        so.resumed = true;
    }
    if (live) audio_device_unpark();
}

void start(Mode mode, int rate, int frames, SoundClock now, int latency_ms,
           OfflineFilter filter = OfflineFilter::renders) {
    sound_close();
    drop_stream();
    so.queue.clear();
    // Room made now, so that the audio thread does not allocate as the chain runs.
    so.queue.w.reserve(8192);
    so.taken.reserve(8192);
    so.chip_buf.reserve(4096);
    stamped_chip_reset(so.sc);
    resampler_init(so.rs, rate);
    so.offline = mode == Mode::offline && filter == OfflineFilter::renders;
    so.ors = OfflineResampler{};
    so.drop_until = 0;
    if (so.offline) offline_resampler_init(so.ors, rate);
    so.out_buf.clear();
    so.out_read = 0;
    so.chip_buf.reserve(render_block);
    so.voice_buf.reserve(9 * render_block);
    voice_scope_clear();
    so.scopes_live = mode == Mode::live || mode == Mode::manual;
    so.now = now;
    so.latency_ns = int64_t(std::max(0, latency_ms)) * 1000000;
    so.frames = frames;
    so.synced = false;
    so.heard = false;
    device_clock_reset(so.clock, rate, frames);
    so.drift_ppm = 0;
    so.frames_made = 0;
    so.underruns = 0;
    so.last = 0;
    so.silent_since = -1;
    std::lock_guard<std::mutex> lock(so.mu);
    so.quiet_since = -1;
    so.parked = so.resumed = false;
    so.incoming.clear();
    so.incoming.reserve(8192);
    so.stats = SoundStats{};
    so.mode = mode;
}

void note_underrun() {
    so.underruns++;
    if (so.mode == Mode::live) audio_device_note_underrun();
}

// Chip samples before machine time t (ceil), extended to times before 0 (floor of -t).
int64_t signed_samples_before(int64_t t) {
    if (t >= 0) return opl2_samples_before(t);
    using u128 = unsigned __int128;
    return -int64_t(u128(-t) * opl2_clock_hz / (u128(opl2_clocks_per_sample) * 1000000000u));
}

// How many outputs the resampler can give once `input` more chip samples are rendered.
size_t outputs_within(int64_t input) {
    if (input < 0) return 0;
    size_t lo = 0, hi = 256; // resampler_needed(lo) <= input < resampler_needed(hi)
    while (resampler_needed(so.rs, hi) <= size_t(input)) {
        lo = hi;
        hi *= 2;
    }
    while (hi - lo > 1) {
        size_t mid = lo + (hi - lo) / 2;
        (resampler_needed(so.rs, mid) <= size_t(input) ? lo : hi) = mid;
    }
    return lo;
}

// Follows the device's clock (device_clock.h): the ratio takes up the drift, and the least lag
// of the recent callbacks is kept at the headroom.
void steer(int64_t now, int frames, const int64_t *lag) {
    so.drift_ppm = device_clock_update(so.clock, now, frames, lag, headroom);
    resampler_set_drift(so.rs, so.drift_ppm);
}

void live_callback(void *, int16_t *out, int frames) {
    sound_live_pull(out, frames);
}

} // namespace

bool sound_open_live(int rate, int frames, SoundClock now_ns, int latency_ms) {
    sound_close();
    AudioDeviceSpec spec;
    spec.rate = rate;
    spec.frames = frames;
    if (!now_ns || !audio_device_open(spec, live_callback, nullptr)) return false;
    // The device may run at another rate or buffer size than asked for.
    start(Mode::live, audio_device_rate(), audio_device_frames(), now_ns, latency_ms);
    audio_device_start();
    return true;
}

void sound_open_manual(int rate, int frames, SoundClock now_ns, int latency_ms) {
    start(Mode::manual, rate, frames, now_ns, latency_ms);
}

void sound_open_offline(int rate, OfflineFilter filter) {
    start(Mode::offline, rate, 0, nullptr, 0, filter);
}

void sound_close() {
    unpark();
    bool live;
    {
        std::lock_guard<std::mutex> lock(so.mu);
        live = so.mode == Mode::live;
    }
    if (live) audio_device_close(); // waits for a running callback to finish
    drop_stream();                  // a capture not ended leaves no file
    std::lock_guard<std::mutex> lock(so.mu);
    so.mode = Mode::closed;
    so.incoming.clear();
}

bool sound_is_live() {
    std::lock_guard<std::mutex> lock(so.mu);
    return so.mode == Mode::live;
}

bool sound_is_offline() {
    std::lock_guard<std::mutex> lock(so.mu);
    return so.mode == Mode::offline;
}

void sound_write(int64_t time_ns, uint8_t reg, uint8_t val) {
    {
        std::lock_guard<std::mutex> lock(so.mu);
        if (so.mode == Mode::closed) return;
        so.incoming.push_back({time_ns, reg, val});
        if (!so.parked || so.park_thread != std::this_thread::get_id()) return;
    }
    unpark();
}

void sound_idle_poll() {
    int64_t quiet;
    Mode mode;
    {
        std::lock_guard<std::mutex> lock(so.mu);
        mode = so.mode;
        quiet = so.quiet_since;
        if (mode != Mode::live && mode != Mode::manual) return;
        // Parked: a write from another thread waits here for the thread that parked the device.
        if (so.parked && (so.incoming.empty() || so.park_thread != std::this_thread::get_id()))
            return;
    }
    if (sound_parked()) return unpark();
    if (quiet < 0 || so.now() - quiet < sound_park_after_ns) return;
    if (mode == Mode::live) audio_device_park(); // waits for a callback under way
    bool keep;
    {
        // Again with the callbacks held: the last one may have met a write.
        std::lock_guard<std::mutex> lock(so.mu);
        keep = so.quiet_since >= 0 && so.now() - so.quiet_since >= sound_park_after_ns &&
               so.incoming.empty() && so.queue.empty();
        so.parked = keep;
        so.park_thread = std::this_thread::get_id();
    }
    if (!keep && mode == Mode::live) audio_device_unpark();
}

bool sound_parked() {
    std::lock_guard<std::mutex> lock(so.mu);
    return so.parked;
}

void sound_bus_sink(void *, int64_t time_ns, uint8_t reg, uint8_t val) {
    sound_write(time_ns, reg, val);
}

void sound_offline_render_until(int64_t time_ns) {
    if (!sound_is_offline()) return;
    take_incoming();
    // Drop what was taken before appending, so the buffer does not grow without end.
    if (so.out_read > 0 && so.out_read * 2 >= so.out_buf.size()) {
        so.out_buf.erase(so.out_buf.begin(), so.out_buf.begin() + std::ptrdiff_t(so.out_read));
        so.out_read = 0;
    }
    render_to(opl2_samples_before(time_ns));
    while (!so.offline) { // the device's filter: pulled as a device would
        size_t at = so.out_buf.size();
        so.out_buf.resize(at + 4096);
        size_t got = pull(so.out_buf.data() + at, 4096);
        so.out_buf.resize(at + got);
        if (so.stream) write_stream();
        if (got < 4096) break;
    }
    publish_stats();
}

void sound_offline_drop_before(int64_t time_ns) {
    so.out_buf.clear();
    so.out_read = 0;
    int64_t chip = opl2_samples_before(time_ns);
    so.drop_until = so.offline ? offline_resampled_length(chip, so.ors.out_rate) : 0;
}

size_t sound_offline_take(int16_t *out, size_t max) {
    size_t n = std::min(max, so.out_buf.size() - so.out_read);
    std::copy_n(so.out_buf.begin() + std::ptrdiff_t(so.out_read), n, out);
    so.out_read += n;
    return n;
}

size_t sound_offline_available() {
    return so.out_buf.size() - so.out_read;
}

bool sound_offline_write_wav(const std::string &path, std::string &error) {
    if (!sound_is_offline()) {
        error = "no offline sound output is running";
        return false;
    }
    SoundFile *f = sound_file_create(path, so.rs.out_rate, error);
    if (f == nullptr) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    size_t n = sound_offline_available();
    sound_file_write(f, so.out_buf.data() + so.out_read, n);
    if (!sound_file_close(f, &error)) {
        error = "cannot write " + path + ": " + error;
        return false;
    }
    so.out_read += n;
    return true;
}

bool sound_offline_stream_begin(const std::string &path, std::string &error) {
    if (!sound_is_offline()) {
        error = "no offline sound output is running";
        return false;
    }
    drop_stream();
    so.stream_name = so.stream_path = path;
    if (!replace_begin(so.stream_out, path, replace_exact_name)) {
        error = "cannot write " + path + ": " + replace_error_text(so.stream_out.error);
        return false;
    }
    so.stream = sound_file_create_fd(so.stream_out.fd, so.rs.out_rate, false, error);
    if (!so.stream) {
        error = "cannot write " + path + ": " + error;
        replace_abandon(so.stream_out);
        return false;
    }
    write_stream(); // what was rendered before goes first
    return true;
}

void sound_offline_stream_rename(const std::string &path) {
    so.stream_path = path;
}

bool sound_offline_streaming() {
    return so.stream != nullptr;
}

bool sound_offline_stream_end(std::string &error) {
    if (!so.stream) {
        error = "no sound file is being written";
        return false;
    }
    // The file is as long as what was rendered: the resampler's look-ahead takes silence.
    if (so.offline)
        offline_resampler_end_at(so.ors, offline_resampled_length(so.sc.pos, so.ors.out_rate),
                                 so.out_buf);
    write_stream();
    std::string why;
    bool ok = sound_file_close(so.stream, &why);
    so.stream = nullptr;
    if (ok && so.stream_path != so.stream_name &&
        !replace_retarget(so.stream_out, so.stream_path, replace_exact_name))
        ok = false;
    if (ok && !replace_commit(so.stream_out)) ok = false;
    if (!ok && why.empty()) why = replace_error_text(so.stream_out.error);
    replace_abandon(so.stream_out);
    if (!ok) error = "cannot write " + so.stream_path + ": " + why;
    return ok;
}

size_t sound_offline_buffered_bytes() {
    return so.queue.size() * sizeof(ChipWrite) + so.out_buf.capacity() * sizeof(int16_t) +
           so.chip_buf.capacity() * sizeof(int16_t);
}

void sound_live_pull(int16_t *out, int frames) {
    Mode mode;
    bool parked, resumed;
    {
        std::lock_guard<std::mutex> lock(so.mu);
        mode = so.mode;
        parked = so.parked;
        resumed = so.resumed;
        so.resumed = false;
    }
    if (frames <= 0) return;
    if ((mode != Mode::live && mode != Mode::manual) || parked) {
        std::fill(out, out + frames, int16_t(0));
        return;
    }
    take_incoming();
    const int64_t now = so.now();
    const int64_t goal = signed_samples_before(now - so.latency_ns);
    const size_t n = size_t(frames);
    if (resumed) {
        // Back from parking: nothing sounded and the chip stayed silent. The chip goes on
        // through the rest of the stretch (its counters as if it had played on), the resampler
        // skips it, and the chain starts over as a device does.
        so.synced = false;
        so.heard = false;
        device_clock_reset(so.clock, so.rs.out_rate, frames);
        advance_silent_chip(goal - headroom - int64_t(resampler_needed(so.rs, 2 * n)));
    }
    // First call, or far behind (the audio thread was held up 100 ms or four buffers): skip ahead
    // so that this callback ends at the target, applying every write on the way but without playing
    // the stretch: a gap, unless the device is only starting (an audio server may call once, then
    // not again for a second, before any sound was heard). (A device calling back in pairs
    // leaves a buffer of lag every other time: not behind.)
    const int64_t behind = std::max<int64_t>(
        catch_up_limit, int64_t(4.0 * double(n) * opl2_sample_rate / so.rs.out_rate));
    if (!so.synced || goal - so.sc.pos > behind) {
        bool starting = !so.heard && so.clock.callbacks < 4;
        if (so.synced && !starting) note_underrun();
        if (starting) so.started_at = now;
        so.synced = true;
        device_clock_reset(so.clock, so.rs.out_rate, frames);
        size_t fit = outputs_within(goal - headroom - so.sc.pos);
        if (fit > n) {
            size_t skip = fit - n;
            render_to(so.sc.pos + int64_t(resampler_needed(so.rs, skip)));
            int16_t scratch[1024];
            while (skip > 0) skip -= pull(scratch, std::min<size_t>(skip, 1024));
        }
    }
    // What this callback can play without rendering past the goal. Writes stamped at or after
    // (present - latency) then always land on their own sample.
    size_t fit = std::min(n, outputs_within(goal - so.sc.pos));
    size_t lead = 0; // silence before the sound, while nothing has been heard yet
    if (!so.heard && now < so.started_at + startup_ns) {
        // Start-up: callbacks in a burst, or machine time not yet past the latency. Play
        // silence first and keep the chip's sound on its target, headroom included.
        fit = std::min(n, outputs_within(goal - headroom - so.sc.pos));
        lead = n - fit;
        std::fill(out, out + lead, int16_t(0));
    } else if (fit < n) {
        // The device asks earlier than ever before (a burst, a jittery server, a clock running
        // fast before the ratio has caught up): play on into the latency rather than leave a
        // gap. A write made for that stretch comes a little late (counted); the steering then
        // keeps more lag. Only a device far ahead of machine time is held, as a gap.
        int64_t ahead_limit =
            catch_up_limit / 2 + int64_t(2.0 * double(n) * opl2_sample_rate / so.rs.out_rate);
        fit = std::min(n, outputs_within(goal + ahead_limit - so.sc.pos));
    }
    render_to(so.sc.pos + int64_t(resampler_needed(so.rs, fit)));
    size_t got = pull(out + lead, fit);
    for (size_t i = lead; i < lead + got && !so.heard; i++) so.heard = out[i] != 0;
    if (lead + got > 0) so.last = out[lead + got - 1];
    if (lead + got < n) {
        // The device asked for far more than has happened: hold the last sample, a gap.
        std::fill(out + lead + got, out + n, so.last);
        note_underrun();
    }
    const int64_t lag = goal - so.sc.pos;
    steer(now, frames, got > 0 ? &lag : nullptr);
    bool quiet = so.queue.empty() && std::all_of(out, out + n, [](int16_t v) { return v == 0; }) &&
                 chip_stays_silent(so.sc.chip);
    if (!quiet)
        so.silent_since = -1;
    else if (so.silent_since < 0)
        so.silent_since = now;
    publish_stats();
}

int64_t sound_live_delay_ns(int rate, int latency_ms) {
    static Resampler rs;
    if (!resampler_init(rs, rate)) return 0;
    double samples = double(headroom) + resampler_lookahead(rs) + 0.5;
    return int64_t(std::max(0, latency_ms)) * 1000000 +
           std::llround(samples * 1e9 / opl2_sample_rate);
}

SoundStats sound_stats() {
    std::lock_guard<std::mutex> lock(so.mu);
    return so.stats;
}
