#pragma once
// The tracker's sound: chip writes stamped with machine time, the chip rendered at its native
// rate with each write applied at its own sample, resampled to the output rate, and played on
// the audio device (live) or collected for the caller (offline: headless runs, WAV output).
//
// Timing. Chip sample k is produced at machine time k * 72 / 3579545 s. A write stamped t is
// applied just before sample opl2_samples_before(t) = ceil(t * 3579545 / 72e9), the first sample
// produced at or after t; so writes more than a sample period (20.1 us) apart land on different
// samples, and a key-off followed 35 us later by a key-on restarts the note, as on the real bus.
//
// Live. The audio callback renders the chip up to the present machine time minus a latency
// (default none: machine time never lags the wall clock, and a write is stamped as it is queued,
// so it lands on its own sample; a larger one lets writes stamped that much in the past do so
// too). It keeps 1 ms of headroom behind that point, so that a callback coming earlier than the
// ones before still finds its sound made. The sound handed out at the end of a callback is that of
// sound_live_delay_ns() before the present: the latency, the headroom and the resampler's
// look-ahead of half a filter length. The chain follows the device's clock (device_clock.h): the
// resampler's ratio takes up the device's measured rate against machine time (up to 5 % off),
// and a small correction keeps the least lag of the last two seconds of callbacks at the
// headroom; timing never depends on the audio buffer size, and no sample is dropped or repeated.
// The first callback skips ahead to that target, wherever machine time is. At the start (until
// a sound other than silence is played, at most a quarter second), a callback that asks for more
// than there is (a device filling its buffers, or machine time not yet past the latency) is given
// silence first. Later, a callback earlier than any before (a burst, a jittery server) plays on
// into the latency rather than leave a gap: writes for that stretch come a little late (counted
// as late writes). Only a device far ahead of machine time (by 50 ms and two buffers) gets the
// last sample held, an underrun; so is a skip ahead when the audio thread was held up for more
// than 100 ms (or four buffers), unless the device was only starting.
//
// Offline. No device: sound_offline_render_until(t) renders everything up to machine time t,
// and sound_offline_take hands out the output, or it goes straight to a file as it is made
// (sound_offline_stream_begin). It is the same chain with an ideal device clock, resampled by
// the renders' resampler (flat to 20 kHz, platform/sound/offline_resampler.h), or by the live
// one (OfflineFilter::device): the samples then equal what the device would have played. Both
// are the same on every run.
//
// Without a device (live open failed) or before any open, writes are dropped: silence.
#include "platform/opl2/opl2.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

// A register write with the machine time it was made at.
struct ChipWrite {
    int64_t time_ns;
    uint8_t reg, val;
};

// The chip behind a queue of stamped writes (also usable on its own).
struct StampedChip {
    Opl2Chip chip;
    int64_t pos = 0;          // samples produced so far
    uint64_t late_writes = 0; // writes whose sample had already been produced
};

// Power-on state at machine time 0.
void stamped_chip_reset(StampedChip &sc);
// Produces samples pos .. end-1 into `out` (end - pos of them), applying the writes at the
// front of `queue` (a std::deque<ChipWrite> or the like), in order, each just before its sample.
// Writes for later samples stay queued. With `voices`, each voice's own output goes there too
// (voices[9 * k + c], opl2_generate_voices).
template <class Queue>
void stamped_chip_run(StampedChip &sc, Queue &queue, int64_t end, int16_t *out,
                      int16_t *voices = nullptr) {
    while (sc.pos < end) {
        while (!queue.empty()) {
            int64_t due = opl2_samples_before(queue.front().time_ns);
            if (due > sc.pos) break;
            if (due < sc.pos) sc.late_writes++;
            opl2_write(sc.chip, queue.front().reg, queue.front().val);
            queue.pop_front();
        }
        int64_t next = end;
        if (!queue.empty()) next = std::min(end, opl2_samples_before(queue.front().time_ns));
        if (voices) {
            opl2_generate_voices(sc.chip, out, voices, size_t(next - sc.pos));
            voices += 9 * (next - sc.pos);
        } else {
            opl2_generate(sc.chip, out, size_t(next - sc.pos));
        }
        out += next - sc.pos;
        sc.pos = next;
    }
}

constexpr int sound_default_rate = 48000;
constexpr int sound_default_frames = 512;
constexpr int sound_default_latency_ms = 0;
// Live: chip samples (1 ms) kept in hand behind present - latency.
constexpr int64_t sound_live_headroom = 50;

// Present machine time, in nanoseconds. Called on the audio thread: it must be safe there.
using SoundClock = int64_t (*)();

// Opens the audio device (rate, buffer frames) and starts playing. Returns false if there is
// none; a message has then gone to stderr and writes are dropped.
bool sound_open_live(int rate, int frames, SoundClock now_ns,
                     int latency_ms = sound_default_latency_ms);
// The offline chain's resampler: the renders' (offline_resampler.h), or the live chain's, so that
// the samples are those an ideal device would play (for tests and tools).
enum class OfflineFilter { renders, device };
// Starts the offline chain at `rate` Hz (no device).
void sound_open_offline(int rate = sound_default_rate,
                        OfflineFilter filter = OfflineFilter::renders);
// Stops either mode; further writes are dropped until the next open.
void sound_close();
bool sound_is_live();
bool sound_is_offline();

// Queues a chip register write made at machine time `time_ns`. Thread safe; cheap.
void sound_write(int64_t time_ns, uint8_t reg, uint8_t val);
// The same with the signature of Opl2Bus::sink (the context is unused).
void sound_bus_sink(void *ctx, int64_t time_ns, uint8_t reg, uint8_t val);

// Offline: renders up to machine time `time_ns`. The output available afterwards reaches
// short of it by the resampler's delay (about 15 ms; 0.8 ms with the device's filter).
void sound_offline_render_until(int64_t time_ns);
// Offline: drops the output rendered and not yet taken, and (the renders' resampler) all output
// of machine time before `time_ns` still to come out of the resampler.
void sound_offline_drop_before(int64_t time_ns);
// Offline: moves up to `max` rendered output samples to `out`; returns how many.
size_t sound_offline_take(int16_t *out, size_t max);
// Offline: output samples rendered and not yet taken.
size_t sound_offline_available();
// Offline: writes the output rendered and not yet taken to a WAV file (16-bit mono at the
// output rate) and takes it. The file is written the safe way (platform/files/file_replace.h),
// so a failed write leaves an older file as it was. On failure returns false with `error` set.
bool sound_offline_write_wav(const std::string &path, std::string &error);

// Offline, streaming: from now on the output goes to a WAV file (16-bit mono at the output rate)
// as it is rendered, so that memory stays the same whatever the length. The file is written
// the safe way (platform/files/file_replace.h) and put in place by sound_offline_stream_end (as
// `path`, or as the name a later sound_offline_stream_rename gave), so an unfinished capture
// leaves an older file as it was; a FIFO or a device is written in place. On failure returns false
// with `error` set.
bool sound_offline_stream_begin(const std::string &path, std::string &error);
// The name the streamed file gets when it ends.
void sound_offline_stream_rename(const std::string &path);
bool sound_offline_streaming();
// Writes what is rendered and not yet written (the renders' resampler: up to the machine time
// rendered, its delay given silence), closes the file and renames it into place.
bool sound_offline_stream_end(std::string &error);
// Bytes the offline chain holds besides its fixed tables: queued writes, rendered output not yet
// taken or written, and the resampler's input not yet consumed.
size_t sound_offline_buffered_bytes();

// Live, idle: once the output has been exact silence for sound_park_after_ns of machine time,
// with no write waiting and every operator of the chip released and silent (so that it stays
// silent without writes), sound_idle_poll parks the device: no callbacks at all, no cost. The
// program's thread calls it when it is about to wait. The next write from that thread wakes the
// device at once (a write from another thread, at the next sound_idle_poll). The chain then
// moves on to the present without rendering the silent stretch (the chip's counters stand still
// meanwhile, which nothing can hear) and starts as at open: no underrun, no late write, and a
// note sounds as soon as it does on a running device. Manual mode parks the same way; its
// caller pulls nothing while sound_parked().
constexpr int64_t sound_park_after_ns = 1000000000;
void sound_idle_poll();
bool sound_parked();

struct SoundStats {
    int rate = 0;             // output rate
    int64_t chip_samples = 0; // chip samples produced
    uint64_t frames = 0;      // output samples produced (including any skipped in a catch-up)
    uint64_t late_writes = 0; // writes applied after their sample
    uint64_t underruns = 0;   // gaps the listener heard (device starved, or no sound in time)
    double drift_ppm = 0;     // current drift correction
};
SoundStats sound_stats();

// Live: how long before the present the sound at the end of a callback was made, with the
// chain opened at `rate` Hz and `latency_ms`, when it runs on its target.
int64_t sound_live_delay_ns(int rate, int latency_ms = sound_default_latency_ms);

// Live, for tests and tools: runs one device callback by hand (fills `frames` samples).
void sound_live_pull(int16_t *out, int frames);
// Like sound_open_live without a device: the caller pulls with sound_live_pull.
void sound_open_manual(int rate, int frames, SoundClock now_ns,
                       int latency_ms = sound_default_latency_ms);
