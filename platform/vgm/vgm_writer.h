#pragma once
// VGM files of YM3812 register writes. A log collects the writes as a program makes them, each
// with the chip sample from which it is heard (at the chip's native rate, 3579545 / 72 Hz: the
// position both sound paths apply writes at), and turns them into a VGM 1.51 file: one 0x5A
// command per write, in order, with waits in 44100 Hz samples between them, an optional loop
// point and a GD3 tag. The file is gzip-compressed when the name ends in ".vgz".
//
// Times are converted once per write from its own chip sample to the nearest 44100 Hz sample,
// so every write lands within half a sample of its true time, however long the log.
// The log knows nothing of the engine that feeds it: the player and the tracker can both use it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_replace.h"

constexpr uint32_t vgm_rate = 44100;
constexpr uint32_t vgm_version = 0x151;
constexpr uint32_t vgm_header_size = 0x80;

struct VgmEvent {
    uint32_t at; // 44100 Hz samples from the start of the log
    uint8_t reg, val;
};

// A point in the log: before the write with index `events`, at time `at`.
struct VgmMark {
    size_t events = 0;
    uint32_t at = 0;
};

struct VgmLog {
    std::vector<VgmEvent> events;
    bool has_loop = false;
    VgmMark loop; // where playback jumps back to at the end, when has_loop
};

// The texts of the GD3 tag, in UTF-8 (invalid bytes are stored as U+FFFD). Fields the caller
// leaves empty are written as empty strings.
struct VgmTags {
    std::string track, game, system, author, date, creator, notes;
};

// The nearest 44100 Hz sample to the time of chip sample `chip_sample` (0 for negative ones,
// at most UINT32_MAX).
uint32_t vgm_time_of_chip_sample(int64_t chip_sample);

// Adds a write heard from chip sample `chip_sample`. A write never goes before the one logged
// before it: an earlier time is taken as the time of that one.
void vgm_log_write(VgmLog &log, int64_t chip_sample, uint8_t reg, uint8_t val);
// The point after every write logged so far, at chip sample `chip_sample` (never before the
// last write).
VgmMark vgm_log_mark(const VgmLog &log, int64_t chip_sample);

// The whole .vgm file: the log up to chip sample `end_chip_sample` (the total samples; writes
// logged later are placed at the end), its loop when it has one that lies before the end, and
// the tag.
std::vector<uint8_t> vgm_encode(const VgmLog &log, int64_t end_chip_sample, const VgmTags &tags);

// True when `path` ends in ".vgz" (any case): such a file is stored gzip-compressed.
bool vgm_is_compressed_name(const std::string &path);
// `data` compressed as a gzip file; false when zlib fails.
bool vgm_gzip(const std::vector<uint8_t> &data, std::vector<uint8_t> &out);

// A VGM file being made, the safe way (platform/files/file_replace.h): the temporary file is
// created at once, so an unwritable target is found before any work is done, and renamed into
// place at the end; a FIFO or a device is written in place.
struct VgmFile {
    std::string path;
    FileReplacement out;
};
bool vgm_file_open(VgmFile &f, const std::string &path, std::string &error);
// Writes `vgm` (compressed for a .vgz name); the caller puts it in place (replace_commit of
// `out`, with the other files of its run). False (and `error` set, the temporary removed) when
// it could not be written.
bool vgm_file_write(VgmFile &f, const std::vector<uint8_t> &vgm, std::string &error);
// Gives up: the temporary is removed and the target left as it was.
void vgm_file_abandon(VgmFile &f);
