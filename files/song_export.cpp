/*
 * Exports the song by running the engine's offline render with callbacks that catch each chip
 * write and its time. export_song limits the settings, picks the format from the name's extension
 * and hands over to a sound path or a VGM path. Both paths open the replacement file first, point
 * the render's output at a local state object, call song_render, then finish the data and commit
 * the file. Times arrive in nanoseconds and are turned into chip samples by opl2_samples_before,
 * the one time scale both paths work in.
 */
#include "files/song_export.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <filesystem>
#include <vector>

#include "engine/song_render.h"
#include "platform/files/file_replace.h"
#include "platform/platform.h"
#include "platform/sound/resampled_file.h"
#include "platform/sound/sound_out.h"
#include "platform/vgm/vgm_writer.h"

namespace vemo {

namespace {
// Also the length of chip_out, so no single run may ask for more than this.
constexpr int64_t kRunSamples = 8192; // chip samples rendered at a time
constexpr int kRows = 64;
constexpr int kPositions = 128;

std::string lower_extension(const std::string &name) {
    std::string e = std::filesystem::path(name).extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative char values.
    // The dot stays in the result: "Song.VGZ" gives ".vgz", and a name without an extension gives
    // an empty string.
    std::transform(e.begin(), e.end(), e.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return e;
}

// The sound path: the writes queued with their times, the chip run up to each write's sample,
// resampled, into the file.
struct SoundExport {
    StampedChip chip;
    std::deque<ChipWrite> queue;
    ResampledFile sound;
    std::vector<int16_t> chip_out;
};

// Relies on stamped_chip_run moving chip.pos forward by n. From 0 to 20000 it makes runs of 8192,
// 8192 and 3616 samples; an end already reached does nothing.
void run_chip_to(SoundExport &x, int64_t end) {
    while (x.chip.pos < end) {
        int64_t n = std::min(end - x.chip.pos, kRunSamples);
        stamped_chip_run(x.chip, x.queue, x.chip.pos + n, x.chip_out.data());
        resampled_file_add(x.sound, x.chip_out.data(), static_cast<size_t>(n));
    }
}

void sound_write_out(void *ctx, int64_t time_ns, uint8_t reg, uint8_t val) {
    auto &x = *static_cast<SoundExport *>(ctx);
    // Everything before this write's sample is final: render it now and then, so that memory
    // stays small however long the song.
    int64_t at = opl2_samples_before(time_ns);
    // The run comes before the push, so the queue then holds only earlier writes. With the chip at
    // 0, a write at sample 8191 is just queued, while one at 8192 first renders 8192 samples.
    if (at - x.chip.pos >= kRunSamples) run_chip_to(x, at);
    x.queue.push_back(ChipWrite{time_ns, reg, val});
}

ExportResult export_sound(const std::string &name, bool flac, SongRenderOutput &out,
                          const ExportSettings &settings) {
    ExportResult result;
    FileReplacement target;
    if (!replace_begin(target, name)) return result;
    SoundExport x;
    int rate = platform_options().audio_rate;
    std::string error;
    stamped_chip_reset(x.chip);
    if (offline_resampler_init(x.sound.resampler, rate))
        x.sound.file = sound_file_create_fd(target.fd, rate, flac, error);
    // A failed resampler setup skips creating the file, so this one check covers both failures.
    if (x.sound.file == nullptr) {
        replace_abandon(target);
        return result;
    }
    x.sound.fade = fade_samples(settings.fade_seconds, rate);
    // Must be sized before song_render, whose callback already renders into it.
    x.chip_out.resize(kRunSamples);
    out.ctx = &x;
    out.write = sound_write_out;
    SongRenderResult r = song_render(out, kSongRenderMaxNs, settings.passes);
    int64_t end = opl2_samples_before(r.end_ns);
    // Renders what the callback left over: the last stretch, often shorter than one run.
    run_chip_to(x, end);
    // The sound file's length: the render's, at its rate.
    int64_t want = static_cast<int64_t>(double(end) * rate / opl2_sample_rate + 0.5);
    bool ok = resampled_file_finish(x.sound, want);
    // Commits only a file that was finished; otherwise the replacement is dropped and ok is false.
    ok = ok ? replace_commit(target) : (replace_abandon(target), false);
    result.ok = ok;
    result.length_ns = r.end_ns;
    result.bounded = r.bounded;
    return result;
}

// The VGM log, with the first time each (order position, row) was played: the loop point.
struct VgmExport {
    VgmLog log;
    std::vector<bool> seen = std::vector<bool>(kPositions * kRows, false);
    std::vector<VgmMark> first = std::vector<VgmMark>(kPositions * kRows);
};

void vgm_write_out(void *ctx, int64_t time_ns, uint8_t reg, uint8_t val) {
    vgm_log_write(static_cast<VgmExport *>(ctx)->log, opl2_samples_before(time_ns), reg, val);
}

void vgm_row(void *ctx, int pos, int row, int64_t time_ns) {
    auto &x = *static_cast<VgmExport *>(ctx);
    // One flat index per position and row: position 2, row 5 gives 2 * 64 + 5 = 133. The
    // remainders keep it inside the two tables.
    size_t at = static_cast<size_t>(pos % kPositions) * kRows + static_cast<size_t>(row % kRows);
    // Later visits, from further passes or jumps, must not move the mark away from the first one.
    if (x.seen[at]) return;
    x.seen[at] = true;
    x.first[at] = vgm_log_mark(x.log, opl2_samples_before(time_ns));
}

ExportResult export_vgm(const std::string &name, SongRenderOutput &out, int passes) {
    ExportResult result;
    // Made before the render, so that an unusable name costs no work.
    FileReplacement target;
    if (!replace_begin(target, name)) return result;
    VgmExport x;
    out.ctx = &x;
    out.write = vgm_write_out;
    out.row = vgm_row;
    SongRenderResult r = song_render(out, kSongRenderMaxNs, passes);
    size_t at = static_cast<size_t>(r.loop_pos % kPositions) * kRows +
                static_cast<size_t>(r.loop_row % kRows);
    // A render stopped by the time bound has no loop point to trust, and a row never played has no
    // mark; the log then stays without a loop.
    if (!r.bounded && x.seen[at]) {
        x.log.has_loop = true;
        x.log.loop = x.first[at];
    }
    VgmTags tags;
    tags.track = std::filesystem::path(name).stem().string();
    tags.system = "IBM PC (AdLib)";
    tags.creator = "vemo";
    std::vector<uint8_t> vgm = vgm_encode(x.log, opl2_samples_before(r.end_ns), tags);
    if (vgm_is_compressed_name(name)) {
        std::vector<uint8_t> packed;
        if (!vgm_gzip(vgm, packed)) {
            replace_abandon(target);
            return result;
        }
        vgm.swap(packed);
    }
    // The commit is reached only after a complete write.
    result.ok = replace_write(target, vgm.data(), vgm.size()) && replace_commit(target);
    replace_abandon(target);
    result.length_ns = r.end_ns;
    result.bounded = r.bounded;
    return result;
}
} // namespace

ExportFormat export_format_of(const std::string &name) {
    std::string e = lower_extension(name);
    if (e == ".flac") return ExportFormat::flac;
    // Both names share one format; export_vgm looks at the name again to decide on compression.
    if (e == ".vgm" || e == ".vgz") return ExportFormat::vgm;
    return ExportFormat::wav;
}

ExportResult export_song(const std::string &name, void (*progress)(void *ctx, double fraction),
                         void *ctx, const ExportSettings &settings) {
    SongRenderOutput out;
    out.progress = progress;
    out.progress_ctx = ctx;
    ExportSettings s = settings;
    // Out-of-range settings are pulled to the nearest limit, not refused: 0 passes become 1, 99
    // become 16, and a fade of 45 seconds becomes 30.
    s.passes = std::clamp(s.passes, 1, kExportMaxPasses);
    s.fade_seconds = std::clamp(s.fade_seconds, 0.0, double(kExportMaxFadeSeconds));
    switch (export_format_of(name)) {
    case ExportFormat::vgm:
        return export_vgm(name, out, s.passes);
    case ExportFormat::flac:
        return export_sound(name, true, out, s);
    case ExportFormat::wav:
        break;
    }
    return export_sound(name, false, out, s);
}

} // namespace vemo
