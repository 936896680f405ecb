#include "player/render_offline.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/files/file_replace.h"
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
// output_render_tick is given at most kChunk samples of room, so a whole tick has to fit.
static_assert(kChunk >= kMaxTickSamples);

void show_progress(double fraction, bool last) {
    // Kept between calls so the bar is redrawn only when the percentage moves; the last call draws
    // regardless, to end the line.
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
    // Either limit can end the render, so the one nearer its end counts. With 2 loops, 1 wrap done
    // and position 16 of 32, by_loops is (1 + 0.5) / 2 = 0.75.
    double by_time = seconds_done / max_seconds;
    if (o.loops <= 0) return by_time;
    const SongSlot &s = pe.song_slot[0];
    double len = song_length(s.song);
    double by_loops = (s.order_wraps + s.play_ptr / len) / o.loops;
    return by_loops > by_time ? by_loops : by_time;
}
} // namespace

namespace {
// The files of a render, each made the safe way (platform/files/file_replace.h): none is put
// in place until all of them are complete, so a render that fails leaves no new file and every
// old one whole.
struct Outputs {
    FileReplacement wav, trace;
    SoundFile *sound = nullptr; // the WAV's, until the sound writer takes it
    Stems stems;
    std::vector<std::string> names; // of the files waiting to be put in place
    std::vector<FileReplacement *> files;
};

void say_cannot_write(const std::string &name, const std::string &why) {
    std::fprintf(stderr, "vemoplay: cannot write %s: %s\n", name.c_str(), why.c_str());
}

void abandon_all(Outputs &out) {
    if (out.sound != nullptr) sound_file_close(out.sound);
    out.sound = nullptr;
    replace_abandon(out.wav);
    output_trace_end();
    replace_abandon(out.trace);
    stems_abandon(out.stems);
    replace_abandon(vgm_export_file());
}

// Flushes every file to disk, then renames each into place. False (with a message) when any
// failed; the files not yet in place are then dropped.
bool commit_all(Outputs &out) {
    bool ok = true;
    for (size_t i = 0; i < out.files.size() && ok; ++i)
        if (!replace_sync(*out.files[i])) {
            say_cannot_write(out.names[i], replace_error_text(out.files[i]->error));
            ok = false;
        }
    for (size_t i = 0; i < out.files.size() && ok; ++i)
        if (!replace_commit(*out.files[i])) {
            say_cannot_write(out.names[i], replace_error_text(out.files[i]->error));
            ok = false;
        }
    for (FileReplacement *f : out.files) replace_abandon(*f);
    return ok;
}

// The folders the render writes to lose the temporaries a killed render left there.
void remove_leftovers(const RenderOptions &o) {
    for (const std::string *name : {&o.wav, &o.trace, &o.vgm})
        if (!name->empty())
            remove_leftover_temporaries(
                std::filesystem::path(replace_target(*name, replace_exact_name))
                    .parent_path()
                    .string());
    if (!o.stems.empty()) remove_leftover_temporaries(o.stems);
}
} // namespace

int render_offline(const SongImage &song, const RenderOptions &o) {
    OfflineResampler resampler;
    SoundWriter *writer = nullptr;
    Outputs out;
    remove_leftovers(o);
    if (!o.wav.empty() && !offline_resampler_init(resampler, o.rate)) {
        std::fprintf(stderr, "vemoplay: no sound file at %d Hz (8000..192000)\n", o.rate);
        return kExitUsage;
    }
    // Every file is made before the render, so that an unusable name costs no work. A FIFO is
    // waited for until a program reads it, as a shell's `>` waits.
    const unsigned how = replace_exact_name | replace_wait_for_reader;
    std::string error;
    bool made = true;
    if (!o.wav.empty()) {
        if (!replace_begin(out.wav, o.wav, how)) {
            error = "cannot write " + o.wav + ": " + replace_error_text(out.wav.error);
            made = false;
        } else {
            out.sound =
                sound_file_create_fd(out.wav.fd, o.rate, sound_file_is_flac_name(o.wav), error);
            if (out.sound == nullptr) {
                error = "cannot write " + o.wav + ": " + error;
                made = false;
            }
        }
    }
    if (made && !o.trace.empty() &&
        (!replace_begin(out.trace, o.trace, how) || !output_trace_begin(out.trace.fd))) {
        error = "cannot write " + o.trace + ": " + replace_error_text(out.trace.error);
        made = false;
    }
    const int64_t fade = fade_samples(o.fade, o.rate);
    if (fade > 0 && (!o.vgm.empty() || !o.trace.empty()))
        std::fprintf(stderr, "vemoplay: --fade is ignored for --vgm and --trace: they hold chip "
                             "writes, no sound to fade\n");
    const bool with_stems = !o.stems.empty();
    out.stems.fade = fade;
    if (made && with_stems)
        made = stems_begin(out.stems, o.stems, o.file, o.rate, o.stems_flac, error);
    if (made && !o.vgm.empty()) made = vgm_export_begin(o.vgm, o.file, error);
    if (!made) {
        std::fprintf(stderr, "vemoplay: %s\n", error.c_str());
        abandon_all(out);
        return kExitOutput;
    }
    Stems &stems = out.stems;

    if (out.sound != nullptr) writer = sound_writer_start(out.sound, std::move(resampler), fade);
    out.sound = nullptr; // the writer's now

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
        // An output that cannot be written ends the render: nothing of it will be kept.
        if (output_trace_failed() || (writer != nullptr && sound_writer_failed(writer)) ||
            (with_stems && !stems.ok))
            break;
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
    if (!o.trace.empty()) {
        if (!output_trace_end()) {
            out.trace.error = out.trace.error != 0 ? out.trace.error : errno != 0 ? errno : EIO;
            say_cannot_write(o.trace, replace_error_text(out.trace.error));
            ok = false;
        }
        out.names.push_back(o.trace);
        out.files.push_back(&out.trace);
    }
    if (!o.vgm.empty()) {
        std::string vgm_error;
        if (!vgm_export_finish(done, vgm_error)) {
            std::fprintf(stderr, "vemoplay: %s\n", vgm_error.c_str());
            ok = false;
        }
        out.names.push_back(o.vgm);
        out.files.push_back(&vgm_export_file());
    }
    // The sound files' length: the render's, at their rate.
    int64_t want = std::llround(done * static_cast<double>(o.rate) / opl2_sample_rate);
    if (with_stems) {
        std::string stems_error;
        if (!stems_finish(stems, want, stems_error)) {
            std::fprintf(stderr, "vemoplay: %s\n", stems_error.c_str());
            ok = false;
        }
        for (int c = 0; c < 9; ++c)
            if (stems.file[c].fd >= 0) {
                out.names.push_back(stems.names[c]);
                out.files.push_back(&stems.file[c]);
            }
    }
    if (writer != nullptr) {
        if (!sound_writer_finish(writer, want, &error)) {
            say_cannot_write(o.wav, error);
            ok = false;
        }
        out.names.push_back(o.wav);
        out.files.push_back(&out.wav);
    }
    if (bar) show_progress(1.0, true);

    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    double sound = done / opl2_sample_rate;
    if (ok)
        std::fprintf(stderr, "vemoplay: rendered %.1f s of sound in %.2f s (%.0fx real time)\n",
                     sound, wall, wall > 0 ? sound / wall : 0.0);
    ok = ok ? commit_all(out) : (abandon_all(out), false);
    if (!ok) return kExitOutput;
    return interrupted ? kExitInterrupt : kExitOk;
}

} // namespace vemoplay
