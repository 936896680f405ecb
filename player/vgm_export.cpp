#include "player/vgm_export.h"

#include <filesystem>
#include <vector>

#include "platform/vgm/vgm_writer.h"
#include "player/player_output.h"
#include "player/player_state.h"

namespace vemoplay {

namespace {
constexpr int kRows = 64;
constexpr int kPositions = 128;

struct VgmExport {
    VgmFile file;
    VgmLog log;
    VgmTags tags;
    int64_t origin = 0; // the sample the recording began at
    bool recording = false;
    // Where each (order position, row) was first played: the loop target of a jump back.
    std::vector<bool> seen;
    std::vector<VgmMark> first;
};

VgmExport x;

void on_write(void *, int64_t sample, uint8_t reg, uint8_t val) {
    vgm_log_write(x.log, sample - x.origin, reg, val);
}

// Before each tick: a tick that starts a row the render has not played yet marks that row.
void on_tick(void *, int64_t sample) {
    const SongSlot &k = pe.song_slot[0];
    // A count other than 0 means the tick falls inside a row, not at its start.
    if (k.song.data == nullptr || k.stopped || k.count != 0) return;
    // Position 3, row 5 gives 3 * 64 + 5 = 197. The remainders keep the index inside the 8192
    // entries.
    size_t at = static_cast<size_t>(k.play_ptr % kPositions) * kRows + k.Current_line % kRows;
    if (x.seen[at]) return;
    x.seen[at] = true;
    x.first[at] = vgm_log_mark(x.log, sample - x.origin);
}

void stop_listening() {
    output_listen_writes(nullptr, nullptr);
    output_listen_ticks(nullptr, nullptr);
    x.recording = false;
}
} // namespace

bool vgm_export_begin(const std::string &path, const std::string &song_file, std::string &error) {
    vgm_file_abandon(x.file); // one left from an earlier render
    x = VgmExport{};
    if (!vgm_file_open(x.file, path, error)) return false;
    x.tags.track = std::filesystem::path(song_file).stem().string();
    x.tags.system = "IBM PC (AdLib)";
    x.tags.creator = "vemoplay";
    x.seen.assign(kPositions * kRows, false);
    x.first.assign(kPositions * kRows, VgmMark{});
    x.origin = output_sample_count();
    x.recording = true;
    output_listen_writes(on_write, nullptr);
    output_listen_ticks(on_tick, nullptr);
    return true;
}

bool vgm_export_loop_here() {
    const SongSlot &k = pe.song_slot[0];
    if (!x.recording || k.count != 0) return false;
    size_t at = static_cast<size_t>(k.play_ptr % kPositions) * kRows + k.Current_line % kRows;
    if (!x.seen[at]) return false;
    x.log.has_loop = true;
    x.log.loop = x.first[at];
    stop_listening();
    return true;
}

bool vgm_export_finish(int64_t end_sample, std::string &error) {
    stop_listening();
    std::vector<uint8_t> vgm = vgm_encode(x.log, end_sample - x.origin, x.tags);
    x.log = VgmLog{};
    return vgm_file_write(x.file, vgm, error);
}

FileReplacement &vgm_export_file() {
    return x.file.out;
}

} // namespace vemoplay
