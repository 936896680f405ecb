// The reader of the current song file layout (version 9), and taking a song that was read
// into memory.
#include <cstring>
#include <vector>

#include "files/pattern_store.h"
#include "files/song_file.h"
#include "platform/heap.h"

namespace vemo {

namespace {
uint16_t get16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
} // namespace

void clear_song_data(SongData &song) {
    for (int i = 0; i < 32; ++i) {
        std::memcpy(song.instruments[i], i1, inssize);
        song.names[i].set("");
    }
    std::memset(song.arp, 0, sizeof song.arp);
    std::memset(song.acmd, 0, sizeof song.acmd);
    std::memset(song.order, 0, sizeof song.order);
    song.length = 1;
    song.restart = 0;
    song.has_bpm = false;
    song.bpm = 0;
    song.frames = 0;
    song.patterns.clear();
    song.cleared_cells = 0;
}

SongLoadStatus read_version_9(std::istream &in, SongData &song) {
    if (heap_maxavail() < static_cast<int64_t>(sf_pool_buffer))
        return SongLoadStatus::not_enough_memory;

    // Everything behind the version byte: the fixed part, the voice mask and at most a
    // buffer's worth of tracks.
    constexpr size_t fixed = sf_tracks - sf_instruments;
    std::vector<uint8_t> data(fixed + sf_pool_buffer);
    in.read(reinterpret_cast<char *>(data.data()), static_cast<std::streamsize>(data.size()));
    size_t got = static_cast<size_t>(in.gcount());
    if (got < fixed) return SongLoadStatus::io_error;
    auto at = [&](size_t file_offset) { return &data[file_offset - sf_instruments]; };
    const uint8_t *pool = at(sf_tracks);
    size_t stored_tracks = (got - fixed) / sf_track_size;

    uint16_t count = get16(at(sf_pattcount));
    if (count < 1 || count > kMaxPatterns) return SongLoadStatus::io_error;
    const uint8_t *trackorder = at(sf_trackorder);
    for (int t = 0; t < count; ++t)
        for (int c = 0; c < 9; ++c)
            if (trackorder[9 * t + c] > stored_tracks) return SongLoadStatus::io_error;

    for (int i = 1; i <= 31; ++i)
        std::memcpy(song.instruments[i], at(sf_instruments + 15 * (i - 1)), 15);
    // The names are a length byte and 16 characters each, as in the file.
    std::memcpy(reinterpret_cast<uint8_t *>(&song.names[1]), at(sf_names), sf_names_size);
    // Only two characters of name 30 are stored and name 31 not at all: the names say no more
    // than the file holds.
    for (int i = 1; i <= 31; ++i)
        if (song.names[i].length > 16) song.names[i].length = 16;
    if (song.names[30].length > 2) song.names[30].length = 2;
    song.names[31].set("");
    std::memcpy(song.order, at(sf_order), 128);
    song.length = *at(sf_length);
    song.restart = *at(sf_restart);
    song.has_bpm = true;
    song.bpm = get16(at(sf_bpm));
    std::memcpy(song.arp, at(sf_arpeggio), 256);
    std::memcpy(song.acmd, at(sf_acommands), 256);

    // Notes up to 127 are kept as stored (the writer stores them; the engine plays a note past
    // B-7 as no note).
    song.patterns.assign(count, PatternImage{});
    for (int t = 0; t < count; ++t)
        for (int c = 0; c < 9; ++c) {
            uint8_t k = trackorder[9 * t + c];
            if (k == 0) continue;
            for (int row = 0; row < 64; ++row)
                song.patterns[t][row][c] = unpack_cell(pool + sf_track_size * (k - 1) + 3 * row);
        }
    return SongLoadStatus::ok;
}

SongLoadStatus take_song(const SongData &song) {
    const int count = static_cast<int>(song.patterns.size());
    if (count < 1 || count > kMaxPatterns) return SongLoadStatus::io_error;
    if (!exchange_pattern_blocks(count)) return SongLoadStatus::out_of_memory;
    for (int t = 0; t < count; ++t)
        std::memcpy(patterns[t], song.patterns[t].data(), sizeof(pattern));
    std::memcpy(work_pattern, patterns[0], sizeof(pattern));
    for (int i = 1; i <= 31; ++i) {
        std::memcpy(Instrument[i], song.instruments[i], inssize);
        Ins_names[i] = song.names[i];
    }
    std::memcpy(arpeggio, song.arp, sizeof arpeggio);
    std::memcpy(acommands, song.acmd, sizeof acommands);
    std::memcpy(PatternList, song.order, sizeof PatternList);
    PLength = song.length;
    PRestart = song.restart;
    Order = 0;
    Current_pattern = 0;
    current_frames = song.frames;
    if (song.has_bpm) Current_BPM = song.bpm;
    return SongLoadStatus::ok;
}

} // namespace vemo
