#include "player/render_offline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/opl2/opl2.h"
#include "platform/sound/offline_resampler.h"
#include "platform/sound/sound_file.h"
#include "player/exit_codes.h"
#include "player/player_output.h"
#include "player/player_state.h"
#include "player/sound_writer.h"
#include "player/stem_files.h"
#include "player/terminal.h"
#include "player/vgm_export.h"

namespace vemoplay {

namespace {
constexpr size_t kChunk = kHandOver; // the stems take at most this at once
static_assert(kChunk >= kMaxTickSamples);

void show_progress(double fraction, bool last) {
    static int shown = -1;
    int percent = static_cast<int>(fraction * 100);
    if (percent > 100) percent = 100;
    if (percent == shown && !last) return;
    shown = percent;
    char bar[41];
    int full = percent * 40 / 100;
    for (int i = 0; i < 40; ++i) bar[i] = i < full ? '#' : '.';
    bar[40] = 0;
    std::fprintf(stderr, "\r[%s] %3d%%%s", bar, percent, last ? "\n" : "");
    std::fflush(stderr);
}

// How far the render has come, 0..1, by time or by trips round the order list.
double progress(const RenderOptions &o, double seconds_done, double max_seconds) {
    double by_time = seconds_done / max_seconds;
    if (o.loops <= 0) return by_time;
    const SongSlot &s = pe.song_slot[0];
    double len = song_length(s.song);
    double by_loops = (s.order_wraps + s.play_ptr / len) / o.loops;
    return by_loops > by_time ? by_loops : by_time;
}
} // namespace

int render_offline(const SongImage &song, const RenderOptions &o) {
    SoundFile *wav = nullptr;
    OfflineResampler resampler;
    SoundWriter *writer = nullptr;
    if (!o.wav.empty()) {
        std::string error;
        if (!offline_resampler_init(resampler, o.rate)) {
            std::fprintf(stderr, "vemoplay: no sound file at %d Hz (8000..192000)\n", o.rate);
            return kExitUsage;
        }
        wav = sound_file_create(o.wav, o.rate, error);
        if (wav == nullptr) {
            std::fprintf(stderr, "vemoplay: cannot write %s: %s\n", o.wav.c_str(), error.c_str());
            return kExitOutput;
        }
    }
    if (!o.trace.empty() && !output_trace_begin(o.trace)) {
        std::fprintf(stderr, "vemoplay: cannot write %s\n", o.trace.c_str());
        if (wav != nullptr) sound_file_close(wav);
        return kExitOutput;
    }
    Stems stems;
    bool with_stems = !o.stems.empty();
    std::string vgm_error;
    if (with_stems && !stems_begin(stems, o.stems, o.file, o.rate, o.stems_flac, vgm_error)) {
        std::fprintf(stderr, "vemoplay: %s\n", vgm_error.c_str());
        output_trace_end();
        if (wav != nullptr) sound_file_close(wav);
        return kExitOutput;
    }
    if (!o.vgm.empty() && !vgm_export_begin(o.vgm, o.file, vgm_error)) {
        std::fprintf(stderr, "vemoplay: %s\n", vgm_error.c_str());
        stems_abandon(stems);
        output_trace_end();
        if (wav != nullptr) sound_file_close(wav);
        return kExitOutput;
    }

    if (wav != nullptr) writer = sound_writer_start(wav, std::move(resampler));

    player_dispatch(Init_Player);
    PlayerArgs args;
    args.slot = 0;
    args.song = song;
    player_dispatch(Register_Song, args);
    player_dispatch(Start_Song, args);
    player_dispatch(Start_Timer);

    double max_seconds = o.seconds > 0 ? o.seconds : kDefaultMaxSeconds;
    int loops = o.loops > 0 ? o.loops : (o.seconds > 0 ? 0 : 1);
    RenderOptions shown = o;
    shown.loops = loops;
    int64_t total = static_cast<int64_t>(std::llround(max_seconds * opl2_sample_rate));
    bool bar = o.progress && isatty(STDERR_FILENO);
    bool ok = true;
    auto started = std::chrono::steady_clock::now();
    std::vector<int16_t> buffer(kChunk);
    int64_t done = 0;
    bool interrupted = false;
    bool at_jump_back = false; // the render ends right where the song goes back in its order
    while (done < total) {
        if (terminal_stop_signal() != 0) {
            interrupted = true;
            break;
        }
        if (loops > 0 && pe.song_slot[0].order_wraps >= static_cast<uint32_t>(loops)) {
            at_jump_back = true;
            break;
        }
        // With a loop count the render goes tick by tick, so the sound ends right after the
        // tick that went round the order list.
        size_t n = static_cast<size_t>(std::min<int64_t>(kChunk, total - done));
        int16_t *tap = with_stems ? stems_voices(stems, n) : nullptr;
        if (loops > 0)
            n = output_render_tick(buffer.data(), n, tap, kStemsStride);
        else
            output_render(buffer.data(), n, tap, kStemsStride);
        done += static_cast<int64_t>(n);
        if (with_stems) stems_add(stems, buffer.data(), n);
        if (writer != nullptr) sound_writer_add(writer, buffer.data(), n);
        if (bar) show_progress(progress(shown, done / opl2_sample_rate, max_seconds), false);
    }
    if (!o.vgm.empty() && at_jump_back) vgm_export_loop_here();
    player_dispatch(Stop_Player);
    output_trace_end();
    bool vgm_ok = o.vgm.empty() || vgm_export_finish(done, vgm_error);
    // The sound files' length: the render's, at their rate.
    int64_t want = std::llround(done * static_cast<double>(o.rate) / opl2_sample_rate);
    std::string stems_error;
    bool stems_ok = !with_stems || stems_finish(stems, want, stems_error);
    if (writer != nullptr) ok = sound_writer_finish(writer, want) && ok;
    if (bar) show_progress(1.0, true);

    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double sound = done / opl2_sample_rate;
    std::fprintf(stderr, "vemoplay: rendered %.1f s of sound in %.2f s (%.0fx real time)\n", sound,
                 wall, wall > 0 ? sound / wall : 0.0);
    if (!ok) std::fprintf(stderr, "vemoplay: writing %s failed\n", o.wav.c_str());
    if (!vgm_ok) std::fprintf(stderr, "vemoplay: %s\n", vgm_error.c_str());
    if (!stems_ok) std::fprintf(stderr, "vemoplay: %s\n", stems_error.c_str());
    if (!ok || !vgm_ok || !stems_ok) return kExitOutput;
    return interrupted ? kExitInterrupt : kExitOk;
}

} // namespace vemoplay
