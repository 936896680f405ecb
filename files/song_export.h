#pragma once
// The song exported to a file: rendered offline through the tracker's engine (engine/
// song_render.h) and through the sound path of playback (stamped writes on the chip model at
// their samples, resampled to the audio rate, platform/sound/sound_out.h and resampler.h) into a
// 16-bit mono WAV or FLAC file, or its chip writes logged as a VGM file. The name's extension
// chooses: ".flac" FLAC, ".vgm" VGM, ".vgz" gzip-compressed VGM, anything else WAV. The song
// plays its order list a number of passes through (each as the once-through render of
// engine/song_render.h, the next going on where playback would), and a WAV or FLAC file may fade
// out over its last seconds, linearly to exact silence on its last sample (a VGM file holds no
// sound to fade: it keeps the writes as they are). The file is
// written beside its name and renamed into place (platform/files/file_replace.h): a failure leaves
// no partial file and an older file of that name as it was.
#include <cstdint>
#include <string>

namespace vemo {

enum class ExportFormat { wav, flac, vgm };
ExportFormat export_format_of(const std::string &name);

struct ExportResult {
    bool ok = false;
    int64_t length_ns = 0; // the length of the sound
    bool bounded = false;  // the song did not end within the bound (an hour)
};

struct ExportSettings {
    int passes = 1;          // 1..16
    double fade_seconds = 0; // 0: none
};
constexpr int kExportMaxPasses = 16;
constexpr int kExportMaxFadeSeconds = 30;

// `progress` (may be null) is told now and then how far the render has come, 0..1.
ExportResult export_song(const std::string &name, void (*progress)(void *ctx, double fraction),
                         void *ctx, const ExportSettings &settings = {});

} // namespace vemo
