// The reader of the current song file layout (version 9).
#include <cstring>
#include <vector>

#include "files/song_file.h"
#include "platform/heap.h"

namespace vemo {

namespace {
uint16_t get16(const uint8_t *p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
} // namespace

SongLoadStatus load_version_9(std::istream &in) {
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
        for (int c = 0; c < 9; ++c) {
            uint8_t k = trackorder[9 * t + c];
            if (k == 0) continue;
            if (k > stored_tracks) return SongLoadStatus::io_error;
            for (int row = 0; row < 64; ++row)
                if (unpack_cell(pool + sf_track_size * (k - 1) + 3 * row).note > 96)
                    return SongLoadStatus::io_error;
        }

    // The file is sound: take it over.
    for (int i = 1; i <= 31; ++i) std::memcpy(Instrument[i], at(sf_instruments + 15 * (i - 1)), 15);
    // The names are a length byte and 16 characters each, as in the file.
    std::memcpy(reinterpret_cast<uint8_t *>(&Ins_names[1]), at(sf_names), sf_names_size);
    // Only two characters of name 30 are stored and name 31 not at all: the names say no more
    // than the file holds.
    for (int i = 1; i <= 31; ++i)
        if (Ins_names[i].length > 16) Ins_names[i].length = 16;
    if (Ins_names[30].length > 2) Ins_names[30].length = 2;
    Ins_names[31].set("");
    std::memcpy(PatternList, at(sf_order), 128);
    PLength = *at(sf_length);
    PRestart = *at(sf_restart);
    Current_BPM = get16(at(sf_bpm));
    std::memcpy(arpeggio, at(sf_arpeggio), 256);
    std::memcpy(acommands, at(sf_acommands), 256);

    return fill_pattern_blocks(count, [&](int t, pattern &block) {
        for (int c = 0; c < 9; ++c) {
            uint8_t k = trackorder[9 * t + c];
            for (int row = 0; row < 64; ++row)
                block[row][c] =
                    k == 0 ? data_type{} : unpack_cell(pool + sf_track_size * (k - 1) + 3 * row);
        }
    });
}

SongLoadStatus fill_pattern_blocks(int count, const std::function<void(int, pattern &)> &fill) {
    SongLoadStatus status = SongLoadStatus::ok;
    PattCount = 0;
    for (int t = 0; t < count; ++t) {
        auto *block = static_cast<pptr>(heap_alloc(sizeof(pattern)));
        if (block == nullptr) {
            status = SongLoadStatus::out_of_memory;
            break;
        }
        patterns[t] = block;
        PattCount = static_cast<uint16_t>(t + 1);
        fill(t, *block);
    }
    if (PattCount > 0)
        std::memcpy(work_pattern, patterns[0], sizeof(pattern));
    else
        std::memset(work_pattern, 0, sizeof(pattern));
    return status;
}

} // namespace vemo
