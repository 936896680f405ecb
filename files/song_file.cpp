// The writer of the current song file layout (version 9) and the packing of a cell.
#include "files/song_file.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace vemo {

static_assert(sizeof(PascalString<16>) == 17, "a stored name is a length byte and 16 characters");
static_assert(sf_tracks == sf_voicemask + 2 && sf_voicemask == sf_trackorder + 576);

namespace {
using Track = std::array<uint8_t, sf_track_size>;

void put16(std::vector<uint8_t> &out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v & 0xFF);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The pool of distinct non-empty tracks in order of first appearance.
struct TrackPool {
    std::vector<Track> tracks;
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
    while (k < pool.tracks.size() && pool.tracks[k] != track) ++k;
    if (k == pool.tracks.size()) {
        if (pool.tracks.size() == sf_max_tracks) return false;
        pool.tracks.push_back(track);
    }
    pool.trackorder[t][c] = static_cast<uint8_t>(k + 1);
    return true;
}

// Packs pattern t and registers its nine tracks.
bool save_patt(TrackPool &pool, int t) {
    uint8_t buffer[64 * 27] = {};
    if (patterns[t] != nullptr) {
        const pattern &p = *patterns[t];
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

SongSaveStatus build_song_image(std::vector<uint8_t> &image) {
    image.clear();
    // Pack first: a song that needs more tracks than the layout can number is refused before
    // a single byte exists.
    TrackPool pool;
    int count = stored_pattern_count();
    for (int t = 0; t < count; ++t)
        if (!save_patt(pool, t)) return SongSaveStatus::too_many_tracks;

    std::vector<uint8_t> out(sf_tracks + sf_track_size * pool.tracks.size(), 0);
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
    for (size_t k = 0; k < pool.tracks.size(); ++k)
        std::memcpy(&out[sf_tracks + sf_track_size * k], pool.tracks[k].data(), sf_track_size);
    image = std::move(out);
    return SongSaveStatus::ok;
}

SongSaveStatus write_song_file(const std::string &path) {
    std::vector<uint8_t> image;
    SongSaveStatus status = build_song_image(image);
    if (status != SongSaveStatus::ok) return status;

    // Write beside the target and rename into place: the old file is replaced only by a
    // complete new one.
    std::string temp = path + ".tmp~";
    bool ok = true;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return SongSaveStatus::io_error;
        out.write(reinterpret_cast<const char *>(image.data()),
                  static_cast<std::streamsize>(image.size()));
        out.close();
        ok = !out.fail();
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(temp, path, ec);
    if (!ok || ec) {
        std::filesystem::remove(temp, ec);
        return SongSaveStatus::io_error;
    }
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
