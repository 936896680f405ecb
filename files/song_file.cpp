// The writer of the current song file layout (version 9) and the packing of a cell.
#include "files/song_file.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/files/file_replace.h"

namespace vemo {

static_assert(sizeof(PascalString<16>) == 17, "a stored name is a length byte and 16 characters");
static_assert(sf_tracks == sf_voicemask + 2 && sf_voicemask == sf_trackorder + 576);

namespace {
using Track = std::array<uint8_t, sf_track_size>;

void put16(uint8_t *out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The pool of distinct non-empty tracks in order of first appearance. Fixed storage, so that
// an image can be built without allocating (the recovery file after a fatal error).
struct TrackPool {
    Track tracks[sf_max_tracks];
    size_t count = 0;
    uint8_t trackorder[64][9] = {};
};

// Finds or adds the track of channel c in the packed pattern `buffer` (27 bytes per row).
// Returns false when a 256th distinct track would be needed.
bool analyze_track(TrackPool &pool, const uint8_t *buffer, int t, int c) {
    Track track;
    for (int row = 0; row < 64; ++row) std::memcpy(&track[3 * row], buffer + 27 * row + 3 * c, 3);
    bool empty = true;
    for (uint8_t b : track) empty = empty && b == 0;
    if (empty) {
        pool.trackorder[t][c] = 0;
        return true;
    }
    size_t k = 0;
    while (k < pool.count && pool.tracks[k] != track) ++k;
    if (k == pool.count) {
        if (pool.count == sf_max_tracks) return false;
        pool.tracks[pool.count++] = track;
    }
    pool.trackorder[t][c] = static_cast<uint8_t>(k + 1);
    return true;
}

// Packs pattern t (its cells at `cells`, or none) and registers its nine tracks.
bool save_patt(TrackPool &pool, int t, const pattern *cells) {
    uint8_t buffer[64 * 27] = {};
    if (cells != nullptr) {
        const pattern &p = *cells;
        for (int row = 0; row < 64; ++row)
            for (int c = 0; c < 9; ++c) pack_cell(p[row][c], buffer + 27 * row + 3 * c);
    }
    for (int c = 0; c < 9; ++c)
        if (!analyze_track(pool, buffer, t, c)) return false;
    return true;
}

uint16_t voice_mask() {
    uint16_t mask = 0, bit = 32768;
    for (int c = 0; c < 9; ++c, bit >>= 1)
        if (song_voice_on(c)) mask = static_cast<uint16_t>(mask + bit);
    return mask;
}

int stored_pattern_count() {
    return PattCount > kMaxPatterns ? kMaxPatterns : PattCount;
}
} // namespace

void pack_cell(const data_type &cell, uint8_t out[3]) {
    out[0] = static_cast<uint8_t>(cell.note * 2 + (cell.ins >= 16 ? 1 : 0));
    out[1] = static_cast<uint8_t>(cell.ins * 16 + cell.effect);
    out[2] = static_cast<uint8_t>(cell.p1 * 16 + cell.p2);
}

data_type unpack_cell(const uint8_t in[3]) {
    data_type cell;
    cell.note = static_cast<uint8_t>(in[0] >> 1);
    cell.ins = static_cast<uint8_t>((in[0] & 1) * 16 + (in[1] >> 4));
    cell.effect = static_cast<uint8_t>(in[1] & 15);
    cell.p1 = static_cast<uint8_t>(in[2] >> 4);
    cell.p2 = static_cast<uint8_t>(in[2] & 15);
    return cell;
}

namespace {
// Builds the image of patterns 0 .. count - 1 (cells of pattern t at cells[t]) and the rest of
// the song into `out`, which holds `cap` bytes; `len` is the image's length. No allocation.
SongSaveStatus build_image(uint8_t *out, size_t cap, size_t &len, int count,
                           const pattern *const *cells) {
    // Pack first: a song that needs more tracks than the layout can number is refused before
    // a single byte exists.
    static TrackPool pool;
    pool.count = 0;
    // Rows of the patterns that are not stored are zero, not the numbers of an earlier song.
    std::memset(pool.trackorder, 0, sizeof pool.trackorder);
    for (int t = 0; t < count; ++t)
        if (!save_patt(pool, t, cells[t])) return SongSaveStatus::too_many_tracks;
    len = sf_tracks + sf_track_size * pool.count;
    if (len > cap) return SongSaveStatus::io_error;
    std::memset(out, 0, len);
    std::memcpy(&out[sf_identifier], "Vemo", 4);
    out[sf_version] = sf_current_version;
    for (int i = 1; i <= 31; ++i)
        std::memcpy(&out[sf_instruments + 15 * (i - 1)], Instrument[i], 15);
    std::memcpy(&out[sf_names], reinterpret_cast<const uint8_t *>(&Ins_names[1]), sf_names_size);
    std::memcpy(&out[sf_order], PatternList, 128);
    put16(out, sf_pattcount, static_cast<uint16_t>(count));
    out[sf_length] = PLength;
    out[sf_restart] = PRestart;
    put16(out, sf_bpm, Current_BPM);
    std::memcpy(&out[sf_arpeggio], arpeggio, 256);
    std::memcpy(&out[sf_acommands], acommands, 256);
    std::memcpy(&out[sf_trackorder], pool.trackorder, sizeof pool.trackorder);
    put16(out, sf_voicemask, voice_mask());
    for (size_t k = 0; k < pool.count; ++k)
        std::memcpy(&out[sf_tracks + sf_track_size * k], pool.tracks[k].data(), sf_track_size);
    return SongSaveStatus::ok;
}

bool pattern_is_empty(const pattern *p) {
    if (p == nullptr) return true;
    const auto *b = reinterpret_cast<const uint8_t *>(p);
    for (size_t i = 0; i < sizeof(pattern); ++i)
        if (b[i] != 0) return false;
    return true;
}
} // namespace

SongSaveStatus build_song_image(std::vector<uint8_t> &image) {
    image.clear();
    const pattern *cells[kMaxPatterns];
    int count = stored_pattern_count();
    for (int t = 0; t < count; ++t) cells[t] = patterns[t];
    std::vector<uint8_t> out(sf_largest_song);
    size_t len = 0;
    SongSaveStatus status = build_image(out.data(), out.size(), len, count, cells);
    if (status != SongSaveStatus::ok) return status;
    out.resize(len);
    image = std::move(out);
    return SongSaveStatus::ok;
}

SongSaveStatus build_saved_song_image(uint8_t *out, size_t cap, size_t &len, bool work_copy) {
    const pattern *cells[kMaxPatterns];
    int count = stored_pattern_count();
    for (int t = 0; t < count; ++t)
        cells[t] = work_copy && t == Current_pattern && patterns[t] != nullptr ? &work_pattern
                                                                               : patterns[t];
    while (count > 1 && pattern_is_empty(cells[count - 1])) --count;
    return build_image(out, cap, len, count, cells);
}

SongSaveStatus write_song_file(const std::string &path) {
    std::vector<uint8_t> image;
    SongSaveStatus status = build_song_image(image);
    if (status != SongSaveStatus::ok) return status;
    // The old file is replaced only by a complete new one, and keeps its identity.
    if (!replace_file(path, image.data(), image.size())) return SongSaveStatus::io_error;
    return SongSaveStatus::ok;
}

const char *song_save_message(SongSaveStatus status) {
    switch (status) {
    case SongSaveStatus::ok:
        return "";
    case SongSaveStatus::too_many_tracks:
        return "Song too big: more than 255 different tracks! - press a key.";
    case SongSaveStatus::io_error:
        break;
    }
    return "I/O Error! - press a key.";
}

} // namespace vemo
